// How the ODBC and host tests fail on the real test databases (scripts/testdb.sh): the warning,
// the states and texts of the failure, and the timeouts.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ado/odbc/TimedCall.h"
#include "tests/ado/OdbcQueryFixture.h"
#include "tests/support/SilentListener.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/Waits.h"

using namespace profiles;

namespace {

using namespace odbcquery;
using Clock = std::chrono::steady_clock;

TEST_P(Db, FailuresEndInTheWarningWithTheirStates) {
    const std::string t = T("t_fail");
    Setup({"drop table if exists " + t, "create table " + t + " (id integer)"});
    struct Case {
        const char* what;
        std::string connectionText;
        std::string table;
        bool connected;      // after the failure
        std::string reason;  // in the line on standard error
    };
    const std::string wrong = "Wr0ng-pw";
    std::vector<Case> cases = {
        {"unknown data source", ComposeOdbcConnectionText("NO_SUCH_DSN_X", b.user, b.password, ""),
         t, false, "[IM002]"},
        {"unknown provider", "Provider=SQLOLEDB.1;Data Source=x;User ID=u;Password=" + wrong, t,
         false, "Provider cannot be found"},
        {"malformed connection string", "Provider=MSDASQL.1;Data Source=\"x", t, false,
         "connection-string format"},
        {"missing table", b.OdbcText(), T("t_no_such_table"), true, T("t_no_such_table")},
        {"empty table text", b.OdbcText(), "", true, "["},  // the driver's diagnostic record
        {"colon parameter", b.OdbcText(), t + " where id = :id", true, "Parameter object"},
    };
    if (HasHost()) {
        const std::string refused = "[" + b.refusedLogin;
        cases.push_back({"wrong password", ComposeOdbcConnectionText(b.dsn, b.user, wrong, ""), t,
                         false, refused});
        cases.push_back({"wrong password, host", HostText(b, b.user, wrong), t, false, refused});
        cases.push_back(
            {"unknown user, host", HostText(b, "nobody_x", b.password), t, false, refused});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state before: another result is open.
        query.SQL().Clear();
        query.SQL().Add("select * from before_" + b.name);
        StderrCapture err;
        Run(c.connectionText, c.table);
        const std::vector<std::string> lines = err.Lines();
        ExpectOneWarning();
        // Why, in one line on standard error, without a password.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        const std::string& line = lines[0];
        EXPECT_EQ(line.rfind(std::string(program_invocation_short_name) + ": test failed: ", 0), 0u)
            << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(line.find(wrong), std::string::npos) << line;
        if (!b.password.empty()) {
            EXPECT_EQ(line.find(b.password), std::string::npos) << line;
        }
        EXPECT_EQ(connection.Connected(), c.connected);
        EXPECT_FALSE(query.Active());
        EXPECT_EQ(query.FieldCount(), 0);
        if (c.connected)
            EXPECT_EQ(query.SQL().Text(), "select * from " + c.table + "\r\n");
        else
            EXPECT_EQ(query.SQL().Text(), "select * from before_" + b.name + "\r\n");
    }
}

TEST_P(Db, FailureStatesAndTextsOfTheConnection) {
    struct Case {
        const char* what;
        std::string text;
        std::string state;  // expected SQLSTATE, or its class when 2 characters
    };
    std::vector<Case> cases = {
        {"unknown data source", ComposeOdbcConnectionText("NO_SUCH_DSN_X", "u", "Pw-9q", ""),
         "IM002"},
        {"unknown provider", "Provider=Nope.1;Data Source=x;User ID=u;Password=Pw-9q", "IM002"},
    };
    if (HasHost()) {
        const std::string& refused = b.refusedLogin;
        cases.push_back(
            {"wrong password", ComposeOdbcConnectionText(b.dsn, b.user, "Pw-9q", ""), refused});
        // Braced values: the password text cannot add a keyword (here a second password).
        const std::string& keyword = b.passwordKeyword;
        cases.push_back(
            {"injection", HostText(b, b.user, "Pw-9q};" + keyword + "={" + b.password), refused});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EDatabaseError e = ConnectError(c.text);
        EXPECT_EQ(e.SqlState().substr(0, std::min<size_t>(c.state.size(), 5)), c.state) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Pw-9q"), std::string::npos) << e.what();
        if (!b.password.empty()) {
            EXPECT_EQ(std::string(e.what()).find(b.password), std::string::npos) << e.what();
        }
    }
}

TEST_P(Db, StatementWithoutAResultSetFails) {
    const std::string t = T("t_nors");
    Setup({"drop table if exists " + t, "create table " + t + " (id integer)"});
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("delete from " + t);
    try {
        query.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.SqlState(), "07005");
    }
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(connection.Connected());
}

TEST_P(Db, StatementPastTheCommandTimeoutFails) {
    // A driver that honours the query time-out ends it; one that ignores it is cancelled by the
    // layer.
    const std::string& slow = b.slowTable;
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SetCommandTimeout(1);
    query.SQL().Add(ComposeQueryText(slow));
    const auto start = Clock::now();
    try {
        query.Open();
        ADD_FAILURE() << "the slow statement finished";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.SqlState() == "HYT00" || e.SqlState() == "57014") << e.SqlState() << e.what();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1 + 3));
    EXPECT_FALSE(query.Active());
    // The connection stays usable.
    query.SetCommandTimeout(30);
    query.SQL().Clear();
    query.SQL().Add("select 1 as one");
    query.Open();
    EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{1}));
}

TEST(Timeouts, UnreachableHostFailsByTheLoginTimeout) {
    const Backend pg = dbtest::Postgres();
    SKIP_UNLESS_AVAILABLE(pg);
    SilentListener listener;
    // A private copy of the ODBC directory whose registration points the host provider at the
    // silent listener. The driver manager keeps reading the directory it was given first, so the
    // copy stays in use for the rest of this process; its registration is put back afterwards.
    namespace fs = std::filesystem;
    const fs::path original = dbtest::Env("ODBCSYSINI");
    const fs::path dir = original / ("silent-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* f : {"odbcinst.ini", "odbc.ini", "as400-providers.ini"})
        fs::copy_file(original / f, dir / f, fs::copy_options::overwrite_existing);
    std::ofstream(dir / "as400-providers.ini")
        << "[IBMDA400.DataSource.1]\nTemplate=DRIVER={PostgreSQL Unicode};SERVER=%HOST%;PORT="
        << listener.Port() << ";DATABASE=x;UID=%USER%;PWD=%PASSWORD%\n";
    setenv("ODBCSYSINI", dir.c_str(), 1);

    // 3 s: the driver's own limit; 1 s: below psqlODBC's floor of 2 s, so the layer's.
    for (int timeout : {3, 1}) {
        SCOPED_TRACE(timeout);
        TADOConnection c;
        c.SetConnectionTimeout(timeout);
        c.SetConnectionString(AnsiToWide(HostText("u", "Pw-9q")));
        const auto start = Clock::now();
        try {
            c.Open();
            ADD_FAILURE() << "connected to a silent listener";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find("Pw-9q"), std::string::npos);
        }
        EXPECT_LT(Clock::now() - start,
                  std::chrono::seconds(timeout) + std::chrono::milliseconds(1500));
        EXPECT_FALSE(c.Connected());
    }
    fs::copy_file(original / "as400-providers.ini", dir / "as400-providers.ini",
                  fs::copy_options::overwrite_existing);
    // After an abandoned attempt the driver manager still serves new connections (how long a
    // driver registered with Threading=3 holds them up is TimedCallTest.cpp's).
    TADOConnection c;
    c.SetConnectionString(AnsiToWide(pg.OdbcText()));
    c.Open();
    EXPECT_TRUE(c.Connected());
    // The abandoned attempt ends (the listener's queue is reset when it closes).
    listener.Close();
    EXPECT_TRUE(testwait::Eventually([] { return ado::odbc::AbandonedCallsRunning() == 0; }));
}

}  // namespace
