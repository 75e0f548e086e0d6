/*
 * Bounds the waiting calls of one statement by a single deadline, fixed at construction: Run
 * cancels past it and remembers that, and Check reports a later failure as a time-out.
 */
#include "ado/odbc/TimedStatement.h"

#include <chrono>
#include <string>

namespace ado::odbc {

StatementTimer::StatementTimer(const OdbcStatement& stmt, int seconds)
    : stmt_(stmt),
      seconds_(seconds),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds) +
                std::chrono::milliseconds(250)) {
    // A driver that does not support it is still bounded by the cancel.
    if (seconds_ > 0)
        SQLSetStmtAttrW(stmt_.Get(), SQL_ATTR_QUERY_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds_)), 0);
}

SQLRETURN StatementTimer::Run(const std::function<SQLRETURN()>& call) {
    SQLRETURN rc = SQL_ERROR;
    if (seconds_ <= 0) return call();
    // The call runs on this thread, so rc is set by the time this returns. cancelled_ is not reset
    // and also marks later calls.
    if (!CallCancellingAt(
            deadline_, [&] { rc = call(); }, [&] { SQLCancel(stmt_.Get()); }))
        cancelled_ = true;
    return rc;
}

void StatementTimer::Check(SQLRETURN rc, std::string_view context) const {
    // SQL_NO_DATA is an answer, such as a fetch past the last row, not a failure.
    if (Succeeded(rc) || rc == SQL_NO_DATA) return;
    if (cancelled_) FailTimedOut(stmt_);
    stmt_.Fail(context);
}

void FailTimedOut(const OdbcStatement& stmt) {
    EDatabaseError driver = DiagnosticError(SQL_HANDLE_STMT, stmt.Get(), "", stmt.SecretsToScrub());
    throw EDatabaseError(std::string("Query timeout expired: ") + driver.what(), "HYT00");
}

}  // namespace ado::odbc
