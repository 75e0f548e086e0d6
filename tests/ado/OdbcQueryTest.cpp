// The ODBC and host tests opening tables of the real test databases (scripts/testdb.sh).
#include <string>
#include <vector>

#include "ado/dataset/DataSource.h"
#include "tests/ado/OdbcQueryFixture.h"

using namespace ui;

using namespace profiles;

namespace {

using namespace odbcquery;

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
    EXPECT_EQ(query.Fields(0).FieldName(), b.Stored(std::u16string(u"id")));
    EXPECT_EQ(query.Fields(1).FieldName(), b.Stored(std::u16string(u"name")));
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.RecNo(), 1);
    query.Last();
    EXPECT_EQ(query.Fields(1).Value(), TValue(std::u16string(u"two")));
    EXPECT_EQ(query.Fields(0).Def().BaseTable, AnsiToWide(b.Stored(t)));
    EXPECT_EQ(query.Fields(0).Def().BaseColumn, b.Stored(std::u16string(u"id")));
    // A non-empty initial catalog is selected after connecting (the database itself here).
    const std::string& catalog = b.database;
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
    const std::string& database = b.database;
    Setup({"drop table if exists " + t, "create table " + t + " (k integer)",
           "insert into " + t + " values (42)"});
    // A library-qualified name: the schema on PostgreSQL, the database on MariaDB.
    Run(HostText(b, b.user, b.password), b.library + "." + t);
    EXPECT_TRUE(app.boxes.empty());
    ASSERT_TRUE(query.Active());
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{42}));
    if (b.libraryIsCatalog)
        EXPECT_EQ(query.Fields(0).Def().BaseCatalog, AnsiToWide(b.library));
    else
        EXPECT_EQ(query.Fields(0).Def().BaseSchema, AnsiToWide(b.library));
    // It reached the intended server and database, not a default one.
    query.SQL().Clear();
    query.SQL().Add(b.serverQuery);
    query.Open();
    EXPECT_EQ(query.Fields(0).Value(), TValue(AnsiToWide(database)));
    EXPECT_EQ(query.Fields(1).Value(), TValue(int64_t{std::atoi(b.port.c_str())}));
}

TEST_P(Db, ColonsAndQuotesReachTheServerAsScanned) {
    // A colon inside quotes stays; a backquoted or double-quoted name keeps its colon.
    const std::string quoted = "(select 'a:b' as v, 1 as " + b.Q("c:d") + ") s";
    Run(b.OdbcText(), quoted);
    EXPECT_TRUE(app.boxes.empty());
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.Fields(0).Value(), TValue(std::u16string(u"a:b")));
    EXPECT_EQ(query.Fields(1).FieldName(), u"c:d");
    if (!b.colonsQuery.empty()) {
        // "::" arrives as one colon.
        Run(b.OdbcText(), b.colonsQuery);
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
        const std::string& session = b.sessionTable;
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

INSTANTIATE_TEST_SUITE_P(Backends, Db, ::testing::ValuesIn(dbtest::Backends()),
                         dbtest::BackendName);

INSTANTIATE_TEST_SUITE_P(Backends, CatalogDb, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, HostDb, ::testing::Values(dbtest::Postgres(), dbtest::MariaDb()),
                         dbtest::BackendName);

}  // namespace
