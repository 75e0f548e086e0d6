#include "ado/odbc/TimedCall.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "ado/dataset/DatabaseError.h"
#include "base/Warning.h"

namespace ado::odbc {

namespace {

std::atomic<int> abandonedCalls{0};

// Shared by the waiting thread and the call's own thread; whichever decides last owns the end.
struct CallState {
    std::mutex mutex;
    std::condition_variable returned;
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr error;
};

// Runs the call on its own thread and records how it ended. Returns whether the waiting thread
// had given up on it by then; once finished, that no longer changes.
bool RunCall(CallState& state, const std::function<void()>& call) {
    std::exception_ptr error;
    try {
        call();
    } catch (...) {
        error = std::current_exception();  // rethrown by the waiting thread
    }
    std::lock_guard lock(state.mutex);
    state.error = error;
    state.finished = true;
    state.returned.notify_all();
    return state.abandoned;
}

}  // namespace

bool CallCancellingAt(Deadline deadline, const std::function<void()>& call,
                      const std::function<void()>& cancel) {
    std::mutex mutex;
    std::condition_variable returned;
    bool finished = false;
    bool cancelled = false;
    // The call runs on the caller's thread, so that what the driver allocates for the result
    // lives in the caller's heap (an open's, base::RunInHeapApart), never the watcher's.
    std::jthread watcher([&] {
        std::unique_lock lock(mutex);
        if (returned.wait_until(lock, deadline, [&] { return finished; })) return;
        cancelled = true;
        lock.unlock();
        cancel();
    });
    std::exception_ptr error;
    try {
        call();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    returned.notify_all();
    watcher.join();  // a cancel under way has returned
    if (error) std::rethrow_exception(error);
    return !cancelled;
}

bool CallAbandoningAt(Deadline deadline, std::function<void()> call,
                      std::function<void()> abandoned) {
    if (abandonedCalls.load() >= kMaxAbandonedCalls)
        throw EDatabaseError(
            "Earlier connection attempts have not returned yet; try again once they have.",
            "HYT00");
    auto state = std::make_shared<CallState>();
    std::jthread worker([state, call = std::move(call), abandoned = std::move(abandoned)] {
        if (!RunCall(*state, call)) return;
        try {
            abandoned();
        } catch (...) {
            base::Warning("ending an abandoned call", std::current_exception());
        }
        --abandonedCalls;
    });
    std::unique_lock lock(state->mutex);
    if (!state->returned.wait_until(lock, deadline, [&] { return state->finished; })) {
        state->abandoned = true;
        ++abandonedCalls;
        worker.detach();
        return false;
    }
    lock.unlock();
    worker.join();
    if (state->error) std::rethrow_exception(state->error);
    return true;
}

int AbandonedCallsRunning() { return abandonedCalls.load(); }

}  // namespace ado::odbc
