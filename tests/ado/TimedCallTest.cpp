// ODBC calls that may not return in time: the helper on its own, and the connect it bounds when
// the driver manager holds one lock for the whole process (unixODBC's Threading=3).

#include <glob.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ado/components/ADOConnection.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/TimedCall.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/SilentListener.h"
#include "tests/support/Waits.h"

using namespace profiles;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A call held up until released, as a driver blocked on the network is.
class Gate {
  public:
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Abandoned calls end on their own thread; waits until none is left (or gives up).
bool NoAbandonedCallsLeft() {
    return testwait::Eventually([] { return ado::odbc::AbandonedCallsRunning() == 0; });
}

TEST(TimedCall, CallInTimeGivesItsResultOrItsFailure) {
    int value = 0;
    bool cancelled = false;
    EXPECT_TRUE(ado::odbc::CallCancellingAt(
        Clock::now() + seconds(10), [&] { value = 1; }, [&] { cancelled = true; }));
    EXPECT_TRUE(ado::odbc::CallAbandoningAt(
        Clock::now() + seconds(10), [&] { value += 1; }, [&] { cancelled = true; }));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(cancelled);
    EXPECT_THROW(ado::odbc::CallCancellingAt(
                     Clock::now() + seconds(10), [] { throw EDatabaseError("refused"); }, [] {}),
                 EDatabaseError);
    EXPECT_THROW(ado::odbc::CallAbandoningAt(
                     Clock::now() + seconds(10), [] { throw EDatabaseError("refused"); }, [] {}),
                 EDatabaseError);
    EXPECT_EQ(ado::odbc::AbandonedCallsRunning(), 0);
}

// Past the deadline a cancellable call is cancelled once and still waited for.
TEST(TimedCall, LateCallIsCancelledAndWaitedFor) {
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    int cancels = 0;
    const bool inTime = ado::odbc::CallCancellingAt(
        Clock::now() + milliseconds(50),
        [&] {
            while (!stop) std::this_thread::sleep_for(milliseconds(1));
            ended = true;
        },
        [&] {
            ++cancels;
            stop = true;
        });
    EXPECT_FALSE(inTime);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(ended);
}

// Past the deadline an abandonable call is left running: the caller is back at the deadline,
// and the call's own thread releases what it made once it returns.
TEST(TimedCall, LateCallIsAbandonedAndCleansUpAfterItself) {
    auto gate = std::make_shared<Gate>();
    auto cleanedUp = std::make_shared<std::atomic<bool>>(false);
    const auto start = Clock::now();
    const bool inTime = ado::odbc::CallAbandoningAt(
        start + milliseconds(200), [gate] { gate->Wait(); }, [cleanedUp] { *cleanedUp = true; });
    EXPECT_FALSE(inTime);
    EXPECT_LT(Clock::now() - start, seconds(2));
    EXPECT_EQ(ado::odbc::AbandonedCallsRunning(), 1);
    EXPECT_FALSE(*cleanedUp);
    gate->Open();
    EXPECT_TRUE(NoAbandonedCallsLeft());
    EXPECT_TRUE(*cleanedUp);
}

// Abandoned calls are bounded: past the bound a call is refused at once and never runs.
TEST(TimedCall, AbandonedCallsAreBounded) {
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < ado::odbc::kMaxAbandonedCalls; ++i)
        EXPECT_FALSE(ado::odbc::CallAbandoningAt(
            Clock::now() + milliseconds(20), [gate] { gate->Wait(); }, [] {}));
    EXPECT_EQ(ado::odbc::AbandonedCallsRunning(), ado::odbc::kMaxAbandonedCalls);
    bool ran = false;
    const auto start = Clock::now();
    try {
        ado::odbc::CallAbandoningAt(
            Clock::now() + seconds(10), [&] { ran = true; }, [] {});
        ADD_FAILURE() << "a call past the bound was started";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), "HYT00");
    }
    EXPECT_LT(Clock::now() - start, seconds(1));
    EXPECT_FALSE(ran);
    gate->Open();
    ASSERT_TRUE(NoAbandonedCallsLeft());
    EXPECT_TRUE(ado::odbc::CallAbandoningAt(
        Clock::now() + seconds(10), [&] { ran = true; }, [] {}));
    EXPECT_TRUE(ran);
}

std::string FindDriver(const char* file) {
    glob_t found{};
    std::string path;
    const std::string pattern = std::string("/usr/lib/*/odbc/") + file;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

std::string HostText(const std::string& user, const std::string& password) {
    return ComposeIbmda400ConnectionText("127.0.0.1", user, password);
}

// MariaDB's driver ignores the login time-out against a host that accepts and never answers
// (as the IBM i Access driver blocks on network faults), and registered with Threading=3 it
// holds unixODBC's one process-wide lock while it waits. The connect is abandoned at its
// time-out; the next test must then wait no longer than its own time-out, and once the
// abandoned attempt has returned, connecting works again.
TEST(Timeouts, AbandonedConnectHoldsUpTheNextTestNoLongerThanItsOwnTimeout) {
    const dbtest::Backend pg = dbtest::Postgres();
    SKIP_UNLESS_AVAILABLE(pg);
    const std::string driver = FindDriver("libmaodbc.so");
    if (driver.empty()) GTEST_SKIP() << "MariaDB's ODBC driver (odbc-mariadb) is not installed";

    auto listener = std::make_shared<SilentListener>();
    // A private copy of the ODBC directory: the MariaDB driver registered at Threading=3, the
    // host provider pointed at the silent listener through it. The driver manager keeps the
    // directory it first read for the rest of this process.
    namespace fs = std::filesystem;
    const fs::path original = dbtest::Env("ODBCSYSINI");
    const fs::path dir = original / ("serialised-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* f : {"odbcinst.ini", "odbc.ini"})
        fs::copy_file(original / f, dir / f, fs::copy_options::overwrite_existing);
    std::ofstream(dir / "odbcinst.ini", std::ios::app)
        << "\n[MariaDB Serialised]\nDriver=" << driver << "\nThreading=3\n";
    std::ofstream(dir / "as400-providers.ini")
        << "[IBMDA400.DataSource.1]\nTemplate=DRIVER={MariaDB Serialised};SERVER=%HOST%;PORT="
        << listener->Port() << ";UID=%USER%;PWD=%PASSWORD%\n";
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);

    // Should a connect wait for the abandoned one after all, the listener goes after 20 s so
    // that it returns (late, failing the test) instead of hanging it.
    std::jthread closer([listener](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, stop, seconds(20), [] { return false; });
        listener->Close();
    });

    // The window's one connection, made before either test (creating one needs the lock too).
    TADOConnection connection;
    connection.SetConnectionTimeout(1);
    connection.SetConnectionString(AnsiToWide(HostText("u", "Pw-9q")));
    auto start = Clock::now();
    try {
        connection.Open();
        ADD_FAILURE() << "connected to a silent listener";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), "HYT00") << e.what();
    }
    EXPECT_LT(Clock::now() - start, seconds(1) + milliseconds(2000));
    EXPECT_EQ(ado::odbc::AbandonedCallsRunning(), 1);

    // The next test, through another driver: the driver manager is held, but the test ends by
    // its own time-out with the window's usual failure.
    connection.SetConnectionTimeout(2);
    connection.SetConnectionString(AnsiToWide(pg.OdbcText()));
    start = Clock::now();
    try {
        connection.Open();
        ADD_FAILURE() << "connected while the driver manager was held";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), "HYT00") << e.what();
    }
    EXPECT_LT(Clock::now() - start, seconds(2) + milliseconds(2000));
    EXPECT_FALSE(connection.Connected());

    // The silent host goes away: the abandoned attempts return and let go of what they hold.
    closer.request_stop();
    closer.join();
    EXPECT_TRUE(NoAbandonedCallsLeft());
    start = Clock::now();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_LT(Clock::now() - start, seconds(5));
}

}  // namespace
