#include "ado/odbc/WriteTransaction.h"

#include "base/Warning.h"
#include "text/Cp950.h"

namespace ado::odbc {

namespace {

// Runs a statement without parameters or result where nothing can be thrown; a refusal is
// warned of.
void Run(const OdbcConnection& c, const char16_t* sql) {
    try {
        OdbcStatement stmt = c.NewStatement();
        const SQLRETURN rc = ExecDirect(stmt, sql);
        if (!Succeeded(rc) && rc != SQL_NO_DATA) stmt.Fail(text::Utf16ToUtf8(sql));
    } catch (const EDatabaseError&) {
        base::Warning("ending the write transaction", std::current_exception());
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
    if (!done_ && !Succeeded(SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_ROLLBACK)))
        base::Warning(
            DiagnosticError(SQL_HANDLE_DBC, c_.Get(), "rolling back", c_.SecretsToScrub()).what());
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

}  // namespace ado::odbc
