#include "ado/odbc/WriteTransaction.h"

namespace ado::odbc {

namespace {

// Runs a statement without parameters or result; false where the driver refuses it.
bool Run(const OdbcConnection& c, const char16_t* sql) {
    try {
        OdbcStatement stmt = c.NewStatement();
        const SQLRETURN rc = ExecDirect(stmt, sql);
        return Succeeded(rc) || rc == SQL_NO_DATA;
    } catch (const EDatabaseError&) {
        return false;
    }
}

}  // namespace

WriteTransaction::WriteTransaction(const OdbcConnection& c)
    : c_(c), begin_(c.Traits().beginTransaction), none_(!c.Traits().transactions) {
    if (none_) return;
    if (!begin_.empty()) {
        OdbcStatement stmt = c_.NewStatement();
        stmt.Check(ExecDirect(stmt, begin_), "Cannot begin the write's transaction");
        return;
    }
    c_.Check(SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
             "SQLSetConnectAttr");
}

WriteTransaction::~WriteTransaction() {
    if (none_) return;
    if (!begin_.empty()) {
        if (!done_) Run(c_, u"ROLLBACK");
        return;
    }
    if (!done_) SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_ROLLBACK);
    SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
}

void WriteTransaction::Commit() {
    if (!none_ && !begin_.empty()) {
        OdbcStatement stmt = c_.NewStatement();
        stmt.Check(ExecDirect(stmt, u"COMMIT"), "COMMIT");
    } else if (!none_) {
        c_.Check(SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_COMMIT), "");
    }
    done_ = true;
}

}  // namespace ado::odbc
