// The data-access components on the real test databases (scripts/testdb.sh).

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DataSource.h"
#include "ado/dataset/DatabaseError.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/RecordingApplication.h"
#include "tests/support/SilentListener.h"
#include "ui/TestSequence.h"

namespace {

using dbtest::Backend;
using Clock = std::chrono::steady_clock;

// The host test's connection text for the server that the host provider is registered for.
std::string HostText(const Backend& b, const std::string& user, const std::string& password) {
    return ComposeIbmda400ConnectionText(dbtest::HostServerOf(b).host, user, password);
}
std::string HostText(const std::string& user, const std::string& password) {
    return HostText(dbtest::Postgres(), user, password);
}

class Db : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        b = GetParam();
        SKIP_UNLESS_AVAILABLE(b);
        // The host test reaches this backend's own server where its driver is registered for it.
        if (b.IsMariaDb()) host.emplace(b);
        query.SetConnection(&connection);
        connection.SetLoginPrompt(false);
    }
    bool HasHost() const { return !b.IsSqlite(); }

    // Opens a set-up connection of its own for creating tables.
    void Setup(const std::vector<std::string>& statements) { dbtest::ExecAll(b, statements); }
    std::string T(const std::string& base) const { return base + "_" + b.name; }
    std::string TextLiteral(const std::u16string& value) const {
        return dbtest::TextLiteral(b, value);
    }

    void Run(const std::string& connectionText, const std::string& table) {
        RunTestSequence(
            connection, query, app, [&] { return connectionText; }, [&] { return table; });
    }
    void ExpectOneWarning() {
        ASSERT_EQ(app.boxes.size(), 1u);
        EXPECT_EQ(app.boxes[0].text, kFailureText);
        EXPECT_EQ(app.boxes[0].caption, kFailureCaption);
        EXPECT_EQ(app.boxes[0].flags, 0x30);
        app.boxes.clear();
    }
    // The error of opening the connection with text directly, for checking its state and text.
    EDatabaseError ConnectError(const std::string& text) {
        TADOConnection c;
        c.SetConnectionTimeout(10);
        c.SetConnectionString(AnsiToWide(text));
        try {
            c.Open();
        } catch (const EDatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "opened";
        return EDatabaseError("");
    }

    Backend b;
    std::optional<dbtest::HostRegistration> host;
    TADOConnection connection;
    TADOQuery query;
    RecordingApplication app;
};

TEST_P(Db, OdbcTestOpensTheTableThroughTheDataSource) {
    const std::string t = T("t_seq");
    Setup({"drop table if exists " + t,
           "create table " + t + " (id integer primary key, name varchar(20))",
           "insert into " + t + " values (1, 'one')", "insert into " + t + " values (2, 'two')"});
    Run(b.OdbcText(), t);
    EXPECT_TRUE(app.boxes.empty());
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.SQL().Text(), "select * from " + t + "\r\n");
    ASSERT_EQ(query.FieldCount(), 2);
    EXPECT_EQ(query.Fields(0).FieldName(), u"id");
    EXPECT_EQ(query.Fields(1).FieldName(), u"name");
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.RecNo(), 1);
    query.Last();
    EXPECT_EQ(query.Fields(1).Value(), TValue(std::u16string(u"two")));
    EXPECT_EQ(query.Fields(0).Def().BaseTable, AnsiToWide(t));
    EXPECT_EQ(query.Fields(0).Def().BaseColumn, u"id");
    // A non-empty initial catalog is selected after connecting (the database itself here).
    const std::string catalog = b.IsPostgres()  ? dbtest::Env("AS400_TEST_PG_DATABASE")
                                : b.IsMariaDb() ? dbtest::Env("AS400_TEST_MARIADB_DATABASE")
                                                : "main";
    Run(ComposeOdbcConnectionText(b.dsn, b.user, b.password, catalog), t);
    EXPECT_TRUE(app.boxes.empty());
    EXPECT_EQ(query.RecordCount(), 2);
}

// A driver that can change the current catalog: the ODBC test's initial catalog selects the
// database whose table the query reads.
class CatalogDb : public Db {};

TEST_P(CatalogDb, InitialCatalogSelectsTheDatabaseOfTheTable) {
    const std::string t = T("t_catalog");
    const std::string other = dbtest::Env("AS400_TEST_MARIADB_CATALOG");
    Setup({"drop table if exists " + t, "create table " + t + " (v varchar(10))",
           "insert into " + t + " values ('default')", "drop table if exists " + other + "." + t,
           "create table " + other + "." + t + " (v varchar(10))",
           "insert into " + other + "." + t + " values ('catalog')"});
    auto text = [&](const std::string& catalog) {
        return ComposeOdbcConnectionText(b.dsn, b.user, b.password, catalog);
    };
    struct Case {
        std::string catalog;
        const char16_t* row;  // null: the warning
    };
    for (const Case& c :
         {Case{"", u"default"}, Case{other, u"catalog"}, Case{"  " + other + "\t", u"catalog"},
          Case{"no_such_database_x", nullptr},
          Case{dbtest::Env("AS400_TEST_MARIADB_CLOSED_CATALOG"), nullptr}}) {
        SCOPED_TRACE(c.catalog);
        Run(text(c.catalog), t);
        if (c.row == nullptr) {
            ExpectOneWarning();
            EXPECT_FALSE(connection.Connected());
            EXPECT_FALSE(query.Active());
            continue;
        }
        EXPECT_TRUE(app.boxes.empty());
        ASSERT_TRUE(query.Active());
        ASSERT_EQ(query.RecordCount(), 1);
        EXPECT_EQ(query.Fields(0).Value(), TValue(std::u16string(c.row)));
    }
}

// The test databases register the host provider for psqlODBC and for MariaDB's driver, each
// template with its driver's own keywords.
class HostDb : public Db {};

TEST_P(HostDb, HostTestOpensASchemaQualifiedTableThroughTheProviderRegistration) {
    const std::string t = T("t_host");
    const std::string prefix = b.IsMariaDb() ? "AS400_TEST_MARIADB_" : "AS400_TEST_PG_";
    const std::string database = dbtest::Env((prefix + "DATABASE").c_str());
    Setup({"drop table if exists " + t, "create table " + t + " (k integer)",
           "insert into " + t + " values (42)"});
    // A library-qualified name: the schema on PostgreSQL, the database on MariaDB.
    Run(HostText(b, b.user, b.password), (b.IsMariaDb() ? database : "public") + "." + t);
    EXPECT_TRUE(app.boxes.empty());
    ASSERT_TRUE(query.Active());
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{42}));
    if (b.IsMariaDb())
        EXPECT_EQ(query.Fields(0).Def().BaseCatalog, AnsiToWide(database));
    else
        EXPECT_EQ(query.Fields(0).Def().BaseSchema, u"public");
    // It reached the intended server and database, not a default one.
    query.SQL().Clear();
    query.SQL().Add(b.IsMariaDb() ? "select database() as db, cast(@@port as signed) as port"
                                  : "select current_database() as db, inet_server_port() as port");
    query.Open();
    EXPECT_EQ(query.Fields(0).Value(), TValue(AnsiToWide(database)));
    EXPECT_EQ(query.Fields(1).Value(),
              TValue(int64_t{std::atoi(dbtest::Env((prefix + "PORT").c_str()).c_str())}));
}

TEST_P(Db, FailuresEndInTheWarningWithTheirStates) {
    const std::string t = T("t_fail");
    Setup({"drop table if exists " + t, "create table " + t + " (id integer)"});
    struct Case {
        const char* what;
        std::string connectionText;
        std::string table;
        bool connected;  // after the failure
    };
    std::vector<Case> cases = {
        {"unknown data source", ComposeOdbcConnectionText("NO_SUCH_DSN_X", b.user, b.password, ""),
         t, false},
        {"unknown provider", "Provider=SQLOLEDB.1;Data Source=x;User ID=u;Password=p", t, false},
        {"malformed connection string", "Provider=MSDASQL.1;Data Source=\"x", t, false},
        {"missing table", b.OdbcText(), T("t_no_such_table"), true},
        {"empty table text", b.OdbcText(), "", true},
        {"colon parameter", b.OdbcText(), t + " where id = :id", true},
    };
    if (HasHost()) {
        cases.push_back(
            {"wrong password", ComposeOdbcConnectionText(b.dsn, b.user, "wrong", ""), t, false});
        cases.push_back({"wrong password, host", HostText(b, b.user, "wrong"), t, false});
        cases.push_back({"unknown user, host", HostText(b, "nobody_x", b.password), t, false});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state before: another result is open.
        query.SQL().Clear();
        query.SQL().Add("select * from before_" + b.name);
        Run(c.connectionText, c.table);
        ExpectOneWarning();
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
        // MariaDB refuses a login with 28000, psqlODBC with a connection failure.
        const std::string refused = b.IsMariaDb() ? "28000" : "08";
        cases.push_back(
            {"wrong password", ComposeOdbcConnectionText(b.dsn, b.user, "Pw-9q", ""), refused});
        // Braced values: the password text cannot add a keyword (here a second password).
        const std::string keyword = b.IsMariaDb() ? "PASSWORD" : "PWD";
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

TEST_P(Db, ColonsAndQuotesReachTheServerAsScanned) {
    // A colon inside quotes stays; a backquoted or double-quoted name keeps its colon.
    const std::string quoted = b.IsPostgres() ? "(select 'a:b' as v, 1 as \"c:d\") s"
                                              : "(select 'a:b' as v, 1 as `c:d`) s";
    Run(b.OdbcText(), quoted);
    EXPECT_TRUE(app.boxes.empty());
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.Fields(0).Value(), TValue(std::u16string(u"a:b")));
    EXPECT_EQ(query.Fields(1).FieldName(), u"c:d");
    if (b.IsPostgres()) {
        // "::" arrives as one colon: an array slice [2:3], which "2::3" would not be.
        Run(b.OdbcText(), "(select array_to_string((array[1,2,3])[2::3], ',') as v) s");
        EXPECT_TRUE(app.boxes.empty());
        ASSERT_TRUE(query.Active());
        EXPECT_EQ(query.Fields(0).Value(), TValue(std::u16string(u"2,3")));
    }
}

TEST_P(Db, TestWhileTheOtherTestsResultIsOpenAndTheSameButtonTwice) {
    const std::string t = T("t_twice");
    Setup({"drop table if exists " + t, "create table " + t + " (id integer)",
           "insert into " + t + " values (7)"});
    Run(b.OdbcText(), t);
    ASSERT_TRUE(query.Active());
    TDataSource source;
    source.SetDataSet(&query);

    const Backend server = HasHost() ? b : dbtest::Postgres();
    if (server.available) {
        // The host test replaces the ODBC test's result with its own.
        Run(HostText(server, server.user, server.password), "(select 1 as a, 2 as b) s");
        EXPECT_TRUE(app.boxes.empty());
        ASSERT_TRUE(query.Active());
        EXPECT_EQ(query.FieldCount(), 2);
        // A host test that fails while connecting leaves everything closed.
        Run(HostText(server, server.user, "wrong"), "(select 1 as a) s");
        ExpectOneWarning();
        EXPECT_FALSE(connection.Connected());
        EXPECT_FALSE(query.Active());
        EXPECT_EQ(source.State(), dsInactive);
    }
    // The same button twice: closed and reopened, nothing reused.
    Run(b.OdbcText(), t);
    ASSERT_TRUE(query.Active());
    const TADOConnection* first = &connection;
    std::u16string firstSession;
    if (HasHost()) {
        const std::string session = b.IsPostgres()
                                        ? "(select cast(pg_backend_pid() as varchar(20)) as pid) s"
                                        : "(select cast(connection_id() as char(20)) as pid) s";
        Run(b.OdbcText(), session);
        firstSession = std::get<std::u16string>(query.Fields(0).Value());
        Run(b.OdbcText(), session);
        EXPECT_NE(std::get<std::u16string>(query.Fields(0).Value()), firstSession);
    } else {
        Run(b.OdbcText(), t);
    }
    EXPECT_TRUE(app.boxes.empty());
    EXPECT_EQ(first, &connection);
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(source.State(), dsBrowse);
    // Closing the connection closes its query.
    connection.Close();
    EXPECT_FALSE(query.Active());
}

TEST_P(Db, StatementPastTheCommandTimeoutFails) {
    // psqlODBC honours the query time-out; sqliteodbc ignores it and is cancelled by the layer.
    const std::string slow =
        b.IsPostgres()  ? "(select pg_sleep(20) as s) x"
        : b.IsMariaDb() ? "(select sleep(20) as s) x"
                        : "(with recursive c(x) as (select 1 union all select x + 1 from c "
                          "where x < 2000000000) select count(*) as n from c) x";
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

// A data source named in Chinese, and a login named "=eq" whose password holds what connection
// strings quote or brace, reached through both tests as the fields give them.
TEST(CredentialsAsTyped, ReachTheServerWholeThroughBothTests) {
    const Backend pg = dbtest::Postgres();
    SKIP_UNLESS_AVAILABLE(pg);
    const std::string dsn = WideToAnsi(text::Utf8ToUtf16(dbtest::Env("AS400_TEST_PG_CJK_DSN")));
    const std::string user = WideToAnsi(text::Utf8ToUtf16(dbtest::Env("AS400_TEST_PG_EQ_USER")));
    const std::string password =
        WideToAnsi(text::Utf8ToUtf16(dbtest::Env("AS400_TEST_PG_EQ_PASSWORD")));
    if (dsn.empty() || user.empty()) GTEST_SKIP() << "test database without the Chinese source";
    ASSERT_EQ(password.front(), '=');

    TADOConnection connection;
    connection.SetLoginPrompt(false);
    TADOQuery query;
    query.SetConnection(&connection);
    RecordingApplication app;
    const std::string who = "(select cast(current_user as varchar(20)) as who) s";
    for (const std::string& text :
         {ComposeOdbcConnectionText(dsn, user, password, ""), HostText(user, password)}) {
        SCOPED_TRACE(text::Utf16ToUtf8(AnsiToWide(text)));
        RunTestSequence(
            connection, query, app, [&] { return text; }, [&] { return who; });
        ASSERT_TRUE(app.boxes.empty());
        ASSERT_TRUE(query.Active());
        EXPECT_EQ(std::get<std::u16string>(query.Fields(0).Value()), u"=eq");
    }
    // The password less its leading "=" is refused: nothing was cut from it on the way.
    RunTestSequence(
        connection, query, app,
        [&] { return ComposeOdbcConnectionText(dsn, user, password.substr(1), ""); },
        [&] { return who; });
    EXPECT_EQ(app.boxes.size(), 1u);
    EXPECT_FALSE(connection.Connected());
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
    // Let the abandoned attempt end (the listener's queue is reset when it closes).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

TEST_P(Db, ValuesOfEveryKindComeBackExactly) {
    const std::string t = T("t_values");
    const std::u16string chinese = u"\u4E2D\u6587\u8CC7\u6599";      // in Big5
    const std::u16string outside = u"\U00020000\u00E9\u20AC\u0E01";  // not all in Big5
    std::u16string longText;
    for (int i = 0; i < 20003; ++i) longText += static_cast<char16_t>(u'a' + i % 26);
    longText += u"\u4E2D";
    if (b.IsPostgres()) {
        Setup({"drop table if exists " + t,
               "create table " + t +
                   " (id serial primary key, i integer, s smallint, g bigint, n numeric(15,2), "
                   "f double precision, d date, tm time, ts timestamp, bo boolean, vc varchar(40), "
                   "ch char(5), tx text, bn bytea, u uuid)"});
    } else if (b.IsMariaDb()) {
        Setup({"drop table if exists " + t,
               "create table " + t +
                   " (id integer primary key auto_increment, i integer, s smallint, g bigint, "
                   "n numeric(15,2), f double, d date, tm time, ts datetime(3), bo bit(1), "
                   "vc varchar(40), ch char(5), tx text, bn blob, u varchar(36))"});
    } else {
        Setup({"drop table if exists " + t,
               "create table " + t +
                   " (id integer primary key autoincrement, i integer, s smallint, g bigint, "
                   "n numeric(15,2), f double, d date, tm time, ts timestamp, bo bit, "
                   "vc varchar(40), ch char(5), tx text, bn blob, u varchar(36))"});
    }
    {
        TADOConnection c;
        c.SetConnectionString(AnsiToWide(b.OdbcText()));
        c.Open();
        const std::string bytes = b.IsPostgres() ? "'\\x00ff41'::bytea" : "x'00ff41'";
        const std::string uuid = "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'";
        dbtest::Exec(c, "insert into " + t +
                            " (i, s, g, n, f, d, tm, ts, bo, vc, ch, tx, bn, u) values "
                            "(2147483647, -32768, 9223372036854775807, 12.50, 0.1, "
                            "'2024-02-29', '23:59:58', '1999-12-31 23:59:59.123', " +
                            std::string(b.IsPostgres() ? "true" : "1") + ", " +
                            TextLiteral(chinese) + ", 'ab', " + TextLiteral(outside) + ", " +
                            bytes + ", " + uuid + ")");
        dbtest::Exec(c, "insert into " + t +
                            " (i, s, g, n, f, d, tm, ts, bo, vc, ch, tx, bn, u) values "
                            "(-2147483648, 32767, -9223372036854775807, -9999999999999.99, "
                            "-1e300, '0001-01-01', '00:00:00', '2038-01-19 03:14:08', " +
                            std::string(b.IsPostgres() ? "false" : "0") + ", '', 'abcde', " +
                            TextLiteral(longText) + ", " + (b.IsPostgres() ? "''::bytea" : "x''") +
                            ", null)");
        dbtest::Exec(c, "insert into " + t + " (i) values (null)");
    }
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("select * from " + t + " order by id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 3);
    ASSERT_EQ(query.FieldCount(), 15);

    auto kind = [&](const char* name) { return query.FindField(AnsiToWide(name))->DataType(); };
    auto value = [&](const char* name) { return query.FindField(AnsiToWide(name))->Value(); };
    auto display = [&](const char* name) {
        return query.FindField(AnsiToWide(name))->DisplayText();
    };

    EXPECT_EQ(kind("i"), ftInteger);
    EXPECT_EQ(kind("s"), ftSmallint);
    EXPECT_EQ(kind("g"), ftLargeint);
    EXPECT_EQ(kind("d"), ftDate);
    EXPECT_EQ(kind("ts"), ftDateTime);
    EXPECT_EQ(kind("bo"), ftBoolean);
    EXPECT_EQ(kind("f"), ftFloat);
    EXPECT_TRUE(query.FindField(u"id")->AutoIncrement());
    EXPECT_TRUE(query.FindField(u"id")->Def().Required || !b.IsPostgres());
    EXPECT_FALSE(query.FindField(u"i")->Def().Required);

    // Row 1.
    EXPECT_EQ(value("i"), TValue(int64_t{2147483647}));
    EXPECT_EQ(value("s"), TValue(int64_t{-32768}));
    EXPECT_EQ(value("g"), TValue(int64_t{9223372036854775807}));
    if (!b.IsSqlite()) {
        EXPECT_EQ(kind("n"), ftBCD);
        EXPECT_EQ(query.FindField(u"n")->Def().Precision, 15);
        EXPECT_EQ(query.FindField(u"n")->Def().Scale, 2);
        EXPECT_EQ(query.FindField(u"n")->DisplayWidth(), 16);
        EXPECT_EQ(value("n"), TValue(TBcd{125000, false}));
        EXPECT_EQ(kind("tm"), ftTime);
        EXPECT_EQ(kind("tx"), ftMemo);
        EXPECT_EQ(kind("bn"), ftBlob);
        EXPECT_EQ(query.FindField(u"vc")->Size(), 40);
        EXPECT_EQ(kind("vc"), ftWideString);
        EXPECT_EQ(kind("ch"), ftFixedWideChar);
    }
    if (b.IsMariaDb()) {
        // MariaDB drops the trailing blanks of a CHAR value.
        EXPECT_EQ(value("ch"), TValue(std::u16string(u"ab")));
        EXPECT_EQ(value("u"), TValue(std::u16string(u"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")));
    } else if (b.IsPostgres()) {
        EXPECT_EQ(kind("u"), ftGuid);
        EXPECT_EQ(value("u"), TValue(std::u16string(u"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")));
    } else {
        // sqliteodbc holds numeric(15,2) as a double.
        EXPECT_EQ(value("n"), TValue(12.5));
        EXPECT_EQ(value("u"), TValue(std::u16string(u"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")));
    }
    EXPECT_EQ(display("n"), u"12.5");
    EXPECT_EQ(value("f"), TValue(0.1));
    EXPECT_EQ(value("d"), TValue(TDate{2024, 2, 29}));
    if (kind("tm") == ftTime) {
        EXPECT_EQ(value("tm"), TValue(TTime{23, 59, 58}));
    }
    EXPECT_EQ(value("ts"), TValue(TTimeStamp{1999, 12, 31, 23, 59, 59, 123000000}));
    EXPECT_EQ(value("bo"), TValue(true));
    EXPECT_EQ(value("vc"), TValue(chinese));
    EXPECT_EQ(value("tx"), TValue(outside));
    EXPECT_EQ(std::get<std::u16string>(value("ch")).substr(0, 2), u"ab");
    if (b.IsPostgres()) {
        EXPECT_EQ(value("ch"), TValue(std::u16string(u"ab   ")));
    }
    EXPECT_EQ(value("bn"), TValue(TBytes{std::string("\x00\xff\x41", 3)}));

    // Row 2: the other ends, empty values, a long text read past its bound size.
    query.Next();
    EXPECT_EQ(value("i"), TValue(int64_t{-2147483647 - 1}));
    EXPECT_EQ(value("s"), TValue(int64_t{32767}));
    EXPECT_EQ(value("g"), TValue(int64_t{-9223372036854775807}));
    if (!b.IsSqlite()) {
        EXPECT_EQ(value("n"), TValue(TBcd{-99999999999999900, false}));
    }
    EXPECT_EQ(value("f"), TValue(-1e300));
    EXPECT_EQ(value("d"), TValue(TDate{1, 1, 1}));
    EXPECT_EQ(value("ts"), TValue(TTimeStamp{2038, 1, 19, 3, 14, 8, 0}));
    EXPECT_EQ(value("bo"), TValue(false));
    EXPECT_EQ(value("vc"), TValue(std::u16string()));
    EXPECT_EQ(value("ch"), TValue(std::u16string(u"abcde")));
    EXPECT_EQ(value("tx"), TValue(longText));
    EXPECT_EQ(value("bn"), TValue(TBytes{}));
    EXPECT_TRUE(IsNullValue(value("u")));

    // Row 3: nulls everywhere but the key.
    query.Next();
    for (int f = 1; f < query.FieldCount(); ++f)
        EXPECT_TRUE(query.Fields(f).IsNull()) << text::Utf16ToUtf8(query.Fields(f).FieldName());
    EXPECT_EQ(query.FindField(u"tx")->DisplayText(), u"(Memo)");
    query.First();
    EXPECT_EQ(query.FindField(u"tx")->DisplayText(), u"(MEMO)");
}

// MariaDB's own kinds, each shown as the database holds it.
class MariaDbKinds : public Db {};

TEST_P(MariaDbKinds, ShownWithoutLoss) {
    const std::string t = T("t_kinds");
    Setup({"drop table if exists " + t,
           "create table " + t +
               " (id integer primary key, flag tinyint(1), stamp datetime(6), txt varchar(10), "
               "choice enum('small','large'), yr year)",
           "insert into " + t + " values (1, 1, '2024-02-29 13:05:09.123456', " +
               TextLiteral(u"\U00020000\U0001F600x") + ", 'large', 2155)",
           "insert into " + t + " values (2, 5, '1000-01-01 00:00:00.000001', '', 'small', 1901)"});
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("select * from " + t + " order by id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 2);
    auto field = [&](const char16_t* name) -> TField& { return *query.FindField(name); };
    auto shown = [&](const char16_t* name) { return field(name).DisplayText(); };

    // TINYINT(1) is an integer that may hold more than 0 and 1: shown as the number it holds.
    EXPECT_EQ(field(u"flag").DataType(), ftSmallint);
    EXPECT_EQ(field(u"stamp").DataType(), ftDateTime);
    EXPECT_EQ(field(u"choice").DataType(), ftFixedWideChar);
    EXPECT_EQ(field(u"yr").DataType(), ftWord);

    EXPECT_EQ(shown(u"flag"), u"1");
    EXPECT_EQ(field(u"stamp").Value(), TValue(TTimeStamp{2024, 2, 29, 13, 5, 9, 123456000}));
    EXPECT_EQ(field(u"stamp").Text(), u"2024-02-29 13:05:09.123456");
    EXPECT_EQ(field(u"txt").Value(), TValue(std::u16string(u"\U00020000\U0001F600x")));
    EXPECT_EQ(shown(u"choice"), u"large");
    EXPECT_EQ(shown(u"yr"), u"2155");

    query.Next();
    EXPECT_EQ(shown(u"flag"), u"5");
    EXPECT_EQ(field(u"stamp").Value(), TValue(TTimeStamp{1000, 1, 1, 0, 0, 0, 1000}));
    EXPECT_EQ(field(u"txt").Value(), TValue(std::u16string()));
    EXPECT_EQ(shown(u"yr"), u"1901");
}

TEST_P(Db, ResultColumnsWithRepeatedNames) {
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("select 1 as a, 2 as a, 3 as \"A\"");
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.Fields(0).FieldName(), u"a");
    EXPECT_EQ(query.Fields(1).FieldName(), u"a_1");
    EXPECT_EQ(query.Fields(2).FieldName(), u"A_2");
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_P(Db, EmptyResultAndManyRowsAcrossBlocks) {
    const std::string t = T("t_blocks");
    const std::string fill =
        b.IsPostgres()  ? "insert into " + t + " select g, 'r' || g from generate_series(1, 2500) g"
        : b.IsMariaDb() ? "insert into " + t + " select seq, concat('r', seq) from seq_1_to_2500"
                        : "insert into " + t +
                              " with recursive c(x) as (select 1 union all select x + 1 from c "
                              "where x < 2500) select x, 'r' || x from c";
    Setup({"drop table if exists " + t, "create table " + t + " (id integer, v varchar(10))"});
    Run(b.OdbcText(), t);
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.FieldCount(), 2);
    Setup({fill});
    Run(b.OdbcText(), t + " order by id");
    ASSERT_EQ(query.RecordCount(), 2500);
    for (int row : {1, 1000, 1001, 2500}) {
        query.SetRecNo(row);
        EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{row}));
        EXPECT_EQ(query.Fields(1).Value(), TValue(u"r" + AnsiToWide(std::to_string(row))));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Db, ::testing::ValuesIn(dbtest::Backends()),
                         dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, MariaDbKinds, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, CatalogDb, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, HostDb, ::testing::Values(dbtest::Postgres(), dbtest::MariaDb()),
                         dbtest::BackendName);

}  // namespace
