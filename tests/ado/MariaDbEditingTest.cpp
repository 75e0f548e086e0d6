// Row changes on the MariaDB test database (scripts/testdb.sh).
#include <string>
#include <vector>

#include "tests/ado/EditingDbFixture.h"

namespace {

using namespace editingdb;

// What MariaDB does its own way.
class MariaDbEditing : public Editing {};

TEST_P(MariaDbEditing, AValueSetToWhatTheCellHoldsIsNoConflict) {
    const std::string t = Table("same");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    Open("select * from " + t + " order by id");
    query.Edit();
    F(u"name").SetText(u"a");
    F(u"qty").SetText(u"10");
    query.Post();
    EXPECT_EQ(query.State(), dsBrowse);
    // The next change of the row still finds it.
    query.Edit();
    F(u"qty").SetText(u"11");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|11", "2|b|20"}));
    // A row another client changed meanwhile is still refused, also with the value it holds.
    OtherClient("update " + t + " set qty = 21 where id = 2");
    query.Next();
    query.Edit();
    F(u"qty").SetText(u"20");
    EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
    query.Cancel();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|11", "2|b|21"}));
}

// MyISAM has no transactions: a rollback reports success and undoes nothing. The one-row rule
// must hold before anything is written.
TEST_P(MariaDbEditing, RepeatedRowsOfATableWithoutTransactions) {
    const std::string t = RepeatedRows("myisam", " engine=MyISAM");
    ExpectEqualRowRefused(t);
    // A row told apart from the others is changed alone.
    ChangeTheLastRow();
    query.Delete();
    EXPECT_EQ(Read("select * from " + t + " order by name, qty"), (Rows{"a|1", "a|1"}));
}

// "db.table" in the table field: the write goes to that database's table, not to the table of
// the same name in the current database.
TEST_P(MariaDbEditing, ATableOfAnotherDatabaseIsWrittenThere) {
    const std::string t = Table("elsewhere");
    const std::string other = dbtest::Env("AS400_TEST_MARIADB_CATALOG");
    Exec("drop table if exists " + other + "." + t);
    for (const std::string& table : {t, other + "." + t}) {
        Exec("create table " + table + " (id integer primary key, name varchar(10))");
        Exec("insert into " + table + " values (1, 'a'), (2, 'b')");
    }
    Open("select * from " + other + "." + t + " order by id");
    query.Edit();
    F(u"name").SetText(u"x");
    query.Post();
    query.Append();
    F(u"id").SetText(u"3");
    query.Post();
    query.First();
    query.Next();
    query.Delete();
    EXPECT_EQ(Read("select * from " + other + "." + t + " order by id"), (Rows{"1|x", "3|NULL"}));
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|b"}));
}

TEST_P(MariaDbEditing, ItsKindsAreWrittenWithoutLoss) {
    const std::string t = Table("kinds");
    Exec("create table " + t +
         " (id integer primary key, flag tinyint(1), stamp datetime(6), txt varchar(4), "
         "choice enum('small','large'), yr year)");
    Exec("insert into " + t + " values (1, 1, '2024-02-29 13:05:09.123456', 'a', 'small', 2024)");
    Open("select * from " + t);
    // Each changed column's original takes part in finding the row: every one must be exact.
    query.Edit();
    F(u"flag").SetText(u"-128");
    F(u"stamp").SetText(u"1999-12-31 23:59:59.000001");
    F(u"txt").SetText(u"\U00020000\U0001F600xyz!");  // four characters kept, not four units
    F(u"choice").SetText(u"large");
    F(u"yr").SetText(u"1901");
    query.Post();
    EXPECT_EQ(Read("select flag, stamp, txt, choice, yr from " + t),
              (Rows{"-128|1999-12-31 23:59:59.000001|\xf0\xa0\x80\x80\xf0\x9f\x98\x80xy|large|"
                    "1901"}));
    // And again, found by the values just written.
    query.Edit();
    F(u"flag").SetText(u"127");
    F(u"stamp").SetText(u"2000-01-01 00:00:00");
    F(u"txt").SetText(u"b");
    query.Post();
    EXPECT_EQ(Read("select flag, stamp, txt from " + t), (Rows{"127|2000-01-01 00:00:00|b"}));
    // A value the column does not take is the database's error; nothing changes.
    query.Edit();
    F(u"choice").SetText(u"medium");
    EXPECT_NE(Failure([&] { query.Post(); }), "");
    query.Cancel();
    EXPECT_EQ(Read("select choice from " + t), (Rows{"large"}));
}

INSTANTIATE_TEST_SUITE_P(Db, MariaDbEditing, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);

}  // namespace
