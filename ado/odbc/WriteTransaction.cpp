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

WriteTransaction::WriteTransaction(const OdbcConnection& c, bool immediate)
    : c_(c), immediate_(immediate) {
    if (immediate_) {
        OdbcStatement stmt = c_.NewStatement();
        stmt.Check(ExecDirect(stmt, u"BEGIN IMMEDIATE"), "BEGIN IMMEDIATE");
        return;
    }
    c_.Check(SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
             "SQLSetConnectAttr");
}

WriteTransaction::~WriteTransaction() {
    if (immediate_) {
        if (!done_) Run(c_, u"ROLLBACK");
        return;
    }
    if (!done_) SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_ROLLBACK);
    SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
}

void WriteTransaction::Commit() {
    if (immediate_) {
        OdbcStatement stmt = c_.NewStatement();
        stmt.Check(ExecDirect(stmt, u"COMMIT"), "COMMIT");
    } else {
        c_.Check(SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_COMMIT), "");
    }
    done_ = true;
}

bool OffersTransactions(const OdbcConnection& connection) {
    // DB2's SQL_TXN_NOCOMMIT, the isolation of commit mode *NONE.
    constexpr SQLUINTEGER kNoCommit = 0x20;
    try {
        if (connection.InfoUInt(SQL_TXN_CAPABLE) == SQL_TC_NONE) return false;
    } catch (const EDatabaseError&) {
        // Not told: as every driver of ours, it has them.
    }
    SQLUINTEGER isolation = SQL_TXN_READ_COMMITTED;
    if (!Succeeded(SQLGetConnectAttrW(connection.Get(), SQL_ATTR_TXN_ISOLATION, &isolation,
                                      sizeof isolation, nullptr)))
        return true;
    return isolation != 0 && isolation != kNoCommit;
}

}  // namespace ado::odbc
