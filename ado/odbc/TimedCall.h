#pragma once

// An ODBC call that may not return in time, watched until a deadline. What happens past the
// deadline depends on what can stop the call: a statement is cancelled and still waited for; a
// connect, which nothing cancels, is left to finish on its own.

#include <chrono>
#include <functional>

namespace ado::odbc {

using Deadline = std::chrono::steady_clock::time_point;

// Abandoned calls that may run at the same time (each holds a thread, and in a connect a socket
// and a login in flight). Past it a call that could be abandoned is refused at once.
inline constexpr int kMaxAbandonedCalls = 4;

// Runs call on the calling thread while a std::jthread watches the deadline. True when it returned
// before deadline; otherwise cancel() was called once from the watching thread, and the result
// is false. Returns once both the call and any cancel have. What the call throws is rethrown.
bool CallCancellingAt(Deadline deadline, const std::function<void()>& call,
                      const std::function<void()>& cancel);

// Runs call on a std::jthread and waits until it returns or deadline passes. True when it
// returned in time (what it throws is rethrown). Otherwise false at the deadline: the call goes
// on alone and, once it returns, abandoned() runs on its thread to release what it made; both
// must own everything they touch. Throws EDatabaseError (HYT00) without running call when
// kMaxAbandonedCalls abandoned calls are still running.
bool CallAbandoningAt(Deadline deadline, std::function<void()> call,
                      std::function<void()> abandoned);

// Abandoned calls that have not returned yet.
int AbandonedCallsRunning();

}  // namespace ado::odbc
