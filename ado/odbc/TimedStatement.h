#pragma once

#include <functional>

#include "ado/odbc/Odbc.h"
#include "ado/odbc/TimedCall.h"

namespace ado::odbc {

// The time-out of one statement: the driver's query time-out, and the statement cancelled at the
// deadline for drivers that ignore it or do not count a wait for a lock (IBM i Access counts only
// the query governor's estimate). A little grace lets a driver that honours it report it itself.
class StatementTimer {
  public:
    // seconds <= 0: no limit.
    StatementTimer(const OdbcStatement& stmt, int seconds);

    // Runs call, a call on the statement that may wait (an execution, a first fetch), cancelling
    // the statement once the deadline passed; what the call returns.
    SQLRETURN Run(const std::function<SQLRETURN()>& call);
    // Whether a call was cancelled; its failure is then the time-out's.
    bool Cancelled() const { return cancelled_; }
    // Unless rc succeeded: throws the statement's diagnostics, as a time-out (HYT00) when it was
    // cancelled. A call that returned success despite a late cancel has done its work.
    void Check(SQLRETURN rc, std::string_view context) const;

  private:
    const OdbcStatement& stmt_;
    int seconds_;
    Deadline deadline_;
    bool cancelled_ = false;
};

// The failure of a statement cancelled at its time-out, with the driver's own words.
[[noreturn]] void FailTimedOut(const OdbcStatement& stmt);

}  // namespace ado::odbc
