// Row changes, appends and deletes written through a query to the real test databases
// (scripts/testdb.sh), read back through a second connection.
#include <string>
#include <vector>

#include "tests/ado/EditingDbFixture.h"

using namespace profiles;

namespace {

using namespace editingdb;

TEST_P(Editing, ChangeAndMoveWritesTheRowLocatedByKeyAndChangedOriginals) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    // While the change is sent, the row is locked: another client cannot change it meanwhile.
    TryMeanwhile("UPDATE ", "update " + t + " set qty = 11 where id = 1");
    Open("select * from " + t);
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    F(u"name").SetText(u"x");
    query.Next();
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_NE(meanwhile, "") << "no UPDATE sent";
    if (b.holdsRowLock) {
        EXPECT_NE(meanwhile, "went through");
        EXPECT_EQ(meanwhile.rfind("update ", 0), 0u)
            << meanwhile;  // the statement, not the connect
        EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|x|10", "2|b|20"}));
    } else {
        // Written alone, nothing is locked; the change of another column stands beside it.
        EXPECT_EQ(meanwhile, "went through");
        EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|x|11", "2|b|20"}));
    }
    // The row is read again, then changed where it still holds what was read, then read back.
    const std::string columns = Q("id") + ", " + Q("name") + ", " + Q("qty");
    const size_t first = FirstStatement();
    ASSERT_EQ(statements.size(), first + 3);
    EXPECT_EQ(statements[first].rfind(
                  "SELECT " + columns + " FROM " + Qualified(t) + " WHERE " + Q("id") + " = ?", 0),
              0u)
        << statements[first];
    EXPECT_EQ(statements[first + 1], "UPDATE " + Qualified(t) + " SET " + Q("name") +
                                         " = ? WHERE " + Q("id") + " = ? AND " + Q("name") +
                                         " = ?");
    EXPECT_EQ(statements[first + 2],
              "SELECT " + columns + " FROM " + Qualified(t) + " WHERE " + Q("id") + " = ?");
    // Once committed, the row is free again.
    OtherClient("update " + t + " set qty = 11 where id = 1");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|x|11", "2|b|20"}));
}

TEST_P(Editing, CancelAndCloseWriteNothing) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a'), (2, 'b')");
    Open("select * from " + t);
    query.Edit();
    F(u"name").SetText(u"x");
    query.Cancel();
    query.Last();
    query.Edit();
    F(u"name").SetText(u"y");
    connection.Close();  // a test button starting: the pending change is dropped
    EXPECT_EQ(query.State(), dsInactive);
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|b"}));
    EXPECT_TRUE(statements.empty());
}

TEST_P(Editing, AppendAndInsertAddRows) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a')");
    Open("select * from " + t);
    query.Append();
    F(u"id").SetText(u"3");
    F(u"name").SetText(u"c");
    query.Post();
    EXPECT_EQ(query.RecNo(), 2);
    query.First();
    query.Insert();
    F(u"id").SetText(u"2");
    query.Post();
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "2");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|NULL", "3|c"}));
    // Only the values set are sent, each as a parameter.
    EXPECT_EQ(statements[0].rfind("INSERT INTO " + Qualified(t) + " (" + Q("id") + ", " +
                                      Q("name") + ") VALUES (?, ?)",
                                  0),
              0u)
        << statements[0];
}

TEST_P(Editing, TypingIntoAnEmptyTableStartsANewRow) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Open("select * from " + t);
    query.Edit();
    EXPECT_EQ(query.State(), dsInsert);
    F(u"id").SetText(u"1");
    query.Post();
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|NULL"}));
}

TEST_P(Editing, PostShowsDefaultsAndGeneratedValues) {
    const std::string t = Table("t");
    Exec("create table " + t + " (" + b.serialKey +
         ", name varchar(10) default 'dflt', qty integer, "
         "twice integer generated always as (qty * 2) stored)");
    Exec("insert into " + t + " (name, qty) values ('a', 1)");
    Open("select * from " + t);
    EXPECT_FALSE(F(u"id").CanModify());  // auto-increment
    query.Append();
    F(u"qty").SetText(u"5");
    query.Post();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "2");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), "dflt");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"twice").Text()), "10");
    query.First();
    query.Edit();
    F(u"qty").SetText(u"7");
    query.Post();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"twice").Text()), "14");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|7|14", "2|dflt|5|10"}));
    for (const auto& s : statements) EXPECT_EQ(s.find(Q("twice") + " ="), std::string::npos) << s;
}

TEST_P(Editing, DeleteRemovesTheRowAndTheNextBecomesCurrent) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a'), (2, 'b'), (3, 'c')");
    Open("select * from " + t + " order by id");
    query.Next();
    query.Delete();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "3");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "3|c"}));
}

// A decimal is written as typed, past the four places the field holds too; one with more places
// than its column keeps is refused before anything is written. Without a key the row is not read
// back after a post: what the field holds must find it again at the next change. (sqliteodbc
// reports numeric columns as doubles, which keep what is typed.)
TEST_P(Editing, TypedDecimalsLandAsTypedOrAreRefused) {
    const std::string t = Table("d");
    Exec("create table " + t + " (name varchar(10), n numeric(10,2), x numeric(12,6))");
    Exec("insert into " + t + " values ('a', 1, 1)");
    Open("select * from " + t);
    query.Edit();
    EXPECT_EQ(Failure([&] { F(u"n").SetText(u"-1.2351"); }),
              b.exactDecimals
                  ? "'-1.2351' is not a valid value for field '" + b.Stored(std::string("n")) +
                        "'. The field holds 2 decimal places"
                  : "");
    F(u"x").SetText(u"-1.234561");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"x").DisplayText()), b.exactDecimals ? "-1.2346" : "-1.234561");
    query.Post();
    const std::string asText =
        "select cast(n as " + b.textType + "), cast(x as " + b.textType + ") from " + t;
    EXPECT_EQ(Read(asText), (Rows{b.exactDecimals ? "1.00|-1.234561" : "-1.2351|-1.234561"}));
    query.Edit();
    F(u"name").SetText(u"b");
    query.Post();
    EXPECT_EQ(Read("select name from " + t), (Rows{"b"}));
}

// A look-up of the generated key that fails must not take the inserted row with it: where the
// driver rolls back the whole transaction on any error, the commit would undo the row in silence.
TEST_P(Editing, AFailingKeyLookUpNeverUndoesTheInsert) {
    const std::string t = Table("g");
    const std::string& dsn = b.rollbackOnErrorDsn;
    if (!dsn.empty()) {
        Exec("create table " + t + " (id serial primary key, name varchar(10))");
        // nextval needs UPDATE on the sequence, currval SELECT or USAGE.
        Exec("revoke all on sequence " + t + "_id_seq from current_user");
        Exec("grant update on sequence " + t + "_id_seq to current_user");
        connection.Close();
        connection.SetConnectionString(
            AnsiToWide(ComposeOdbcConnectionText(dsn, b.user, b.password, "")));
        connection.Open();
    } else {
        Exec("create table " + t + " (" + b.serialKey + ", name varchar(10))");
    }
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"new");
    const std::string failure = Failure([&] { query.Post(); });
    EXPECT_EQ(Read("select name from " + t), failure.empty() ? Rows{"new"} : Rows{}) << failure;
}

// After an insert the columns left out hold what the database gave them (a default), not null:
// the new row is read back exactly, so a later change or delete finds it and not an older row
// that has null there.
TEST_P(Editing, ANewRowIsReadBackWithItsDefaults) {
    const std::string t = Table("bb");
    Exec("create table " + t + " (name varchar(10), qty integer, flag varchar(1) default 'N')");
    Exec("insert into " + t + " values ('a', 1, null)");
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"a");
    F(u"qty").SetText(u"1");
    query.Post();
    if (!b.readsNewRowBack) {
        // Not read back: the row shows what was typed, and without a key it cannot be found
        // again to be changed; the database holds it with its default.
        EXPECT_EQ(Read("select * from " + t + " order by qty, flag"), (Rows{"a|1|N", "a|1|NULL"}));
        return;
    }
    EXPECT_EQ(text::Utf16ToUtf8(F(u"flag").Text()), "N");
    query.Edit();
    F(u"qty").SetText(u"2");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by qty"), (Rows{"a|1|NULL", "a|2|N"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), (Rows{"a|1|NULL"}));
}

// SQLite's INTEGER PRIMARY KEY left empty on append: the new row shows the key the database
// gave it, and can be changed and deleted at once.
TEST_P(Editing, AGeneratedIntegerKeyIsReadBack) {
    const std::string t = Table("ik");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (5, 'a')");
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"new");
    const std::string failure = Failure([&] { query.Post(); });
    if (!b.integerKeyIsGenerated) {
        // No default for the key: the database refuses the null key.
        EXPECT_FALSE(failure.empty());
        return;
    }
    ASSERT_EQ(failure, "");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "6");
    query.Edit();
    F(u"name").SetText(u"changed");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"5|a", "6|changed"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), (Rows{"5|a"}));
}

INSTANTIATE_TEST_SUITE_P(Db, Editing, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

}  // namespace
