// Edits through the test driver that behaves as IBM i Access ODBC (tests/ibmi), on its data
// sources at IBM's defaults (commit mode *CHG, no extended column information), at commit mode
// *NONE, with extended column information, and on a journaled library; each table journaled or
// not. What landed is read back through psqlODBC directly. Skips without scripts/testdb.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ado/components/ADOConnection.h"
#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/OdbcRowWriter.h"
#include "profiles/ConnectionProfiles.h"
#include "tests/support/DbTestEnv.h"
#include "text/Cp950.h"

namespace {

using dbtest::Env;
using Rows = std::vector<std::u16string>;

struct Source {
    const char* name;
    const char* dsnVariable;
    const char* library;    // its DefaultLibraries, as PostgreSQL holds the schema
    bool journaledLibrary;  // every table in it journaled
    bool commitNone;        // CommitMode=0
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

const Source kSources[] = {
    {"Defaults", "AS400_TEST_IBMI_DSN", "ibmi", false, false},
    {"CommitModeNone", "AS400_TEST_IBMI_CMT0_DSN", "ibmicmt0", false, true},
    {"ExtendedColumnInfo", "AS400_TEST_IBMI_EXTCOL_DSN", "ibmiext", false, false},
    {"JournaledLibrary", "AS400_TEST_IBMI_JOURNALED_DSN", "ibmijrn", true, false},
};

class IbmiEditing : public ::testing::TestWithParam<Source> {
  protected:
    void SetUp() override {
        if (Env(GetParam().dsnVariable).empty() || Env("AS400_TEST_PG_DSN").empty())
            GTEST_SKIP() << "IBM i test driver not set up";
        Connect(connection);
        query.SetConnection(&connection);
        query.SetWriteTrace([this](const std::u16string& sql) { statements.push_back(sql); });
    }
    void Connect(TADOConnection& c) const {
        c.SetConnectionString(AnsiToWide(profiles::ComposeOdbcConnectionText(
            Env(GetParam().dsnVariable), Env("AS400_TEST_PG_USER"), Env("AS400_TEST_PG_PASSWORD"),
            "")));
        c.Open();
    }
    // PostgreSQL as itself, beside the driver.
    static std::string Direct() {
        return profiles::ComposeOdbcConnectionText(
            Env("AS400_TEST_PG_DSN"), Env("AS400_TEST_PG_USER"), Env("AS400_TEST_PG_PASSWORD"), "");
    }
    static void Direct(const std::vector<std::string>& statements) {
        TADOConnection c;
        c.SetConnectionString(AnsiToWide(Direct()));
        c.Open();
        for (const auto& sql : statements) dbtest::Exec(c, sql);
    }
    // A table of this test in the source's library, made anew; journaled where asked or where
    // its library journals every table.
    std::string Table(const std::string& base, const std::string& columns,
                      const std::vector<std::string>& rows, bool journaled = false) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A name of its own for each table of a test: the connection remembers tables by name.
        std::string name = base + (journaled ? "_j" : "_n") + "_" +
                           std::to_string(std::hash<std::string>{}(info->name()) % 100000);
        const std::string t = std::string(GetParam().library) + "." + name;
        std::vector<std::string> setup = {"drop table if exists " + t,
                                          "create table " + t + " (" + columns + ")"};
        if (journaled) setup.push_back("comment on table " + t + " is 'JOURNALED'");
        for (const auto& r : rows) setup.push_back("insert into " + t + " values " + r);
        Direct(setup);
        qualified = t;
        return name;
    }
    bool Journaled(bool table) const { return table || GetParam().journaledLibrary; }
    // The table's rows as psqlODBC reads them, each row's values joined by ":".
    Rows Truth(const std::string& orderBy) const {
        const dbtest::Backend pg = dbtest::Postgres();
        return dbtest::ReadRows(pg, "select * from " + qualified + " order by " + orderBy);
    }
    void Open(const std::string& sql) {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }
    TField& F(const char16_t* name) { return *query.FindField(name); }
    static std::string Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EDatabaseError& e) {
            return e.what();
        }
        return "";
    }
    // Whether a statement of the trace since first holds text.
    bool Sent(size_t first, const std::u16string& text) const {
        for (size_t i = first; i < statements.size(); ++i)
            if (statements[i].find(text) != std::u16string::npos) return true;
        return false;
    }

    TADOConnection connection;
    TADOQuery query;
    std::vector<std::u16string> statements;
    std::string qualified;
};

// The window's own query (the table as typed, bare, found in the data source's library): an
// edit, an insert and a delete each land, journaled table or not, at every setting.
TEST_P(IbmiEditing, EditsInsertsAndDeletesLand) {
    for (bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "journaled table" : "table not journaled");
        const std::string t =
            Table("items", "id integer primary key, name varchar(10), qty integer",
                  {"(1, 'one', 1)", "(2, 'two', 2)"}, journaled);
        Open("select * from " + t + "\r\n");
        ASSERT_TRUE(query.CanModify());
        query.First();
        query.Edit();
        F(u"NAME").SetText(u"uno");
        query.Post();
        EXPECT_EQ(Truth("id"), (Rows{u"1:uno:1", u"2:two:2"}));

        // The table was refused a transaction once at most: the next change goes alone at once.
        const size_t second = statements.size();
        query.Last();
        query.Edit();
        F(u"QTY").SetText(u"20");
        query.Post();
        EXPECT_EQ(Truth("id"), (Rows{u"1:uno:1", u"2:two:20"}));
        const bool transaction = Journaled(journaled) && !GetParam().commitNone;
        if (!GetParam().commitNone) {
            EXPECT_EQ(Sent(second, u"FOR UPDATE"), transaction);
        }

        query.Append();
        F(u"ID").SetText(u"3");
        F(u"NAME").SetText(u"three");
        query.Post();
        EXPECT_EQ(Truth("id"), (Rows{u"1:uno:1", u"2:two:20", u"3:three:"}));

        query.First();
        query.Delete();
        EXPECT_EQ(Truth("id"), (Rows{u"2:two:20", u"3:three:"}));
    }
}

// Without a key, of two identical rows neither takes a change meant for one, where nothing can
// be rolled back as well; the row told apart from them is changed alone.
TEST_P(IbmiEditing, IdenticalRowsWithoutAKeyAreNeverChangedByOneEdit) {
    for (bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "journaled table" : "table not journaled");
        const std::string t = Table("twins", "name varchar(10), qty integer",
                                    {"('a', 1)", "('a', 1)", "('b', 2)"}, journaled);
        Open("select * from " + t + " order by name");
        ASSERT_TRUE(query.CanModify());
        query.First();
        query.Edit();
        F(u"QTY").SetText(u"9");
        EXPECT_EQ(Failure([&] { query.Post(); }), ado::odbc::kRowNotLocatedMessage);
        query.Cancel();
        EXPECT_EQ(Failure([&] { query.Delete(); }), ado::odbc::kRowNotLocatedForDeleteMessage);
        EXPECT_EQ(Truth("name, qty"), (Rows{u"a:1", u"a:1", u"b:2"}));

        const size_t before = statements.size();
        query.Last();
        query.Edit();
        F(u"QTY").SetText(u"3");
        query.Post();
        EXPECT_EQ(Truth("name, qty"), (Rows{u"a:1", u"a:1", u"b:3"}));
        // The statement itself reaches one row or none.
        EXPECT_TRUE(Sent(before, u"(SELECT COUNT(*) FROM"));
    }
}

// What another client changed after the read is never overwritten, on either road.
TEST_P(IbmiEditing, AnotherClientsChangeIsRefused) {
    for (bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "journaled table" : "table not journaled");
        const std::string t =
            Table("raced", "id integer primary key, name varchar(10)", {"(1, 'one')"}, journaled);
        Open("select * from " + t);
        Direct({"update " + qualified + " set name = 'theirs' where id = 1"});
        query.Edit();
        F(u"NAME").SetText(u"mine");
        EXPECT_EQ(Failure([&] { query.Post(); }), ado::odbc::kRowNotLocatedMessage);
        EXPECT_EQ(query.State(), dsEdit);
        query.Cancel();
        EXPECT_EQ(Truth("id"), (Rows{u"1:theirs"}));
    }
}

// A write waiting for another session's row lock ends at the statement time-out, although the
// driver does not count such a wait; the row keeps its change and lands once the lock is gone.
TEST_P(IbmiEditing, AWriteBlockedByARowLockEndsAtTheStatementTimeOut) {
    const std::string t = Table("locked", "id integer primary key, name varchar(10)",
                                {"(1, 'one')"}, GetParam().journaledLibrary);
    query.SetCommandTimeout(2);
    Open("select * from " + t);
    TADOConnection holder;
    holder.SetConnectionString(AnsiToWide(Direct()));
    holder.Open();
    ASSERT_TRUE(ado::odbc::Succeeded(
        SQLSetConnectAttrW(holder.Handle()->Get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)));
    dbtest::Exec(holder, "update " + qualified + " set name = name where id = 1");

    query.Edit();
    F(u"NAME").SetText(u"mine");
    const auto start = std::chrono::steady_clock::now();
    std::string state;
    try {
        query.Post();
    } catch (const EDatabaseError& e) {
        state = e.SqlState();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(state, "HYT00");
    // The bound is the point here: two seconds, with room for a slow machine, far from the
    // driver's own record wait of a minute.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_EQ(query.State(), dsEdit);

    SQLEndTran(SQL_HANDLE_DBC, holder.Handle()->Get(), SQL_ROLLBACK);
    query.Post();
    EXPECT_EQ(Truth("id"), (Rows{u"1:mine"}));
}

// Where the table the query reads is not exact, the result stays read-only, as the driver
// without extended column information would leave it.
TEST_P(IbmiEditing, TheTableWrittenIsTheOneTheQueryReadOrNone) {
    if (std::string(GetParam().name) == "ExtendedColumnInfo") GTEST_SKIP() << "names reported";
    const std::string t = Table("plain", "id integer primary key, name varchar(10)", {"(1, 'a')"});
    Open("select * from " + t + " x");
    EXPECT_FALSE(query.CanModify());
    Open("select * from " + t);
    EXPECT_TRUE(query.CanModify());
    // The same name in another library: the bare name is written as the query read it, to the
    // table of the data source's library only.
    const std::string other = std::string(GetParam().library) == "ibmi" ? "ibmijrn" : "ibmi";
    Direct({"drop table if exists " + other + "." + t,
            "create table " + other + "." + t + " (id integer, name varchar(10))",
            "insert into " + other + "." + t + " values (1, 'a')"});
    Open("select * from " + t);
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    F(u"NAME").SetText(u"b");
    query.Post();
    EXPECT_EQ(Truth("id"), (Rows{u"1:b"}));
    qualified = other + "." + t;
    EXPECT_EQ(Truth("id"), (Rows{u"1:a"}));
    Direct({"drop table " + qualified});
}

INSTANTIATE_TEST_SUITE_P(Ibmi, IbmiEditing, ::testing::ValuesIn(kSources),
                         [](const auto& p) { return std::string(p.param.name); });

// The host test's default template, a login whose password holds braces, separators and a
// character outside ASCII: the program connects (the driver is handed the password wide).
TEST(IbmiConnect, APasswordOutsideAsciiReachesTheUnicodeDriverIntact) {
    if (Env("AS400_TEST_IBMI_HOST_ODBCSYSINI").empty()) GTEST_SKIP() << "not set up";
    const std::string saved = Env("ODBCSYSINI");
    setenv("ODBCSYSINI", Env("AS400_TEST_IBMI_HOST_ODBCSYSINI").c_str(), 1);
    TADOConnection c;
    c.SetProvider(u"IBMDA400.DataSource.1");
    const std::u16string password = text::Utf8ToUtf16(Env("AS400_TEST_PG_EQ_PASSWORD"));
    c.SetConnectionString(AnsiToWide(profiles::ComposeIbmda400ConnectionText(
        Env("AS400_TEST_IBMI_HOST"), WideToAnsi(text::Utf8ToUtf16(Env("AS400_TEST_PG_EQ_USER"))),
        WideToAnsi(password))));
    std::string failure;
    try {
        c.Open();
    } catch (const EDatabaseError& e) {
        failure = e.what();
    }
    setenv("ODBCSYSINI", saved.c_str(), 1);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(c.Connected());
}

}  // namespace
