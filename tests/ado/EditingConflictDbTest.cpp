// Finding the changed row again on the real test databases (scripts/testdb.sh): rows changed
// by another client meanwhile, rows without a key, values held only approximately.
#include <string>
#include <vector>

#include "tests/ado/EditingDbFixture.h"

namespace {

using namespace editingdb;

TEST_P(Editing, ARowChangedByAnotherClientIsNotOverwrittenNorDeleted) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    Open("select * from " + t + " order by id");
    OtherClient("update " + t + " set name = 'other' where id = 1");
    query.Edit();
    F(u"name").SetText(u"mine");
    EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), "mine");
    query.Cancel();

    OtherClient("update " + t + " set qty = 21 where id = 2");
    query.Next();
    EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedForDeleteMessage);
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|other|10", "2|b|21"}));
}

TEST_P(Editing, KeylessTableWithRepeatedRowsChangesExactlyOneOrNothing) {
    const std::string t = RepeatedRows("k");
    ExpectEqualRowRefused(t);
    // Both were refused on reading the rows, before any change was sent: the one-row rule holds
    // where a rollback would undo nothing.
    const std::string located = "SELECT " + Q("name") + ", " + Q("qty") + " FROM " + Qualified(t) +
                                " WHERE " + Q("name") + " = ? AND " + Q("qty") + " = ?";
    ASSERT_EQ(statements.size(), FirstStatement() + 2);
    for (const std::string& s : statements) EXPECT_EQ(s.rfind(located, 0), 0u) << s;
    // Rolled back, not left open: another client can change those rows at once.
    OtherClient("update " + t + " set qty = qty where name = 'a'");

    ChangeTheLastRow();
    EXPECT_EQ(Read("select * from " + t + " order by name, qty"), (Rows{"a|1", "a|1", "b|3"}));
    const std::string where = Q("name") + " = ? AND " + Q("qty") + " = ?";
    EXPECT_EQ(statements.back(),
              "UPDATE " + Qualified(t) + " SET " + Q("qty") + " = ? WHERE " + where +
                  (b.countsRowsReached
                       ? " AND (SELECT COUNT(*) FROM " + Qualified(t) + " WHERE " + where + ") = 1"
                       : ""));
}

// A decimal key beyond the snapshot's fixed-point range is held only as "overflow": it must not
// be written as some other number and so locate, change or delete another row.
TEST_P(Editing, AKeyHeldInexactlyNeverLocatesAnotherRow) {
    const std::string t = Table("o");
    Exec("create table " + t + " (id numeric(18,0) primary key, name varchar(10))");
    Exec("insert into " + t + " values (0, 'a'), (1000000000000000, 'a')");
    Open("select * from " + t + " order by id");
    query.Last();
    query.Edit();
    F(u"name").SetText(u"b");
    const std::string failure = Failure([&] { query.Post(); });
    if (!failure.empty()) {
        EXPECT_EQ(failure, kRowNotLocatedMessage);
        query.Cancel();
    }
    EXPECT_EQ(Read("select name from " + t + " where id = 0"), (Rows{"a"}));
    EXPECT_EQ(Read("select count(*) from " + t + " where name = 'b'"),
              (Rows{failure.empty() ? "1" : "0"}));
    // Still the row it was: a later change or delete is not aimed at the other row either.
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), failure.empty() ? "b" : "a");
    Failure([&] { query.Delete(); });
    EXPECT_EQ(Read("select name from " + t + " where id = 0"), (Rows{"a"}));
}

// A value that the snapshot holds only approximately (a decimal that is no number, a time with
// fractions of a second) must not locate a row that holds the approximation.
TEST_P(Editing, AValueHeldApproximatelyNeverLocatesAnotherRow) {
    for (const dbtest::ApproximateValue& c : b.approximate) {
        SCOPED_TRACE(c.type);
        const std::string t = Table("n");
        Exec("create table " + t + " (v " + c.type + ", name varchar(10))");
        Exec("insert into " + t + " values (" + c.odd + ", 'a'), (" + c.plain + ", 'a')");
        Open("select * from " + t + " where v <> " + c.plain);
        ASSERT_EQ(query.RecordCount(), 1);
        query.Edit();
        F(u"name").SetText(u"b");
        const std::string failure = Failure([&] { query.Post(); });
        EXPECT_TRUE(failure.empty() || failure == kRowNotLocatedMessage) << failure;
        EXPECT_EQ(Read("select name from " + t + " where v = " + c.plain), (Rows{"a"}));
        query.Close();
    }
}

// Another client's change of the very column being changed is found, whatever its kind: the row
// is read again (locked where the database can) and compared with what was read, not only the
// kinds that "= ?" compares exactly.
TEST_P(Editing, AnotherClientsChangeIsNeverOverwrittenWhateverTheKind) {
    struct Case {
        const char* type;
        const char* before;
        const char* other;  // another client's value in row 2
    };
    for (const Case& c :
         {Case{"float8", "0.5", "99"}, Case{"real", "0.5", "0.25"},
          Case{"numeric(12,6)", "1.123456", "1.123457"}, Case{"numeric(15,2)", "12.5", "12.51"},
          Case{"varchar(10)", "'a'", "'b'"}, Case{"date", "'2024-01-02'", "'2024-01-03'"},
          Case{"time", "'10:00:00'", "'10:00:01'"}}) {
        SCOPED_TRACE(c.type);
        const std::string t = Table("l");
        Exec("create table " + t + " (id integer primary key, v " + c.type + ")");
        Exec("insert into " + t + " values (1, " + c.before + "), (2, " + c.before + ")");
        Open("select * from " + t + " order by id");
        OtherClient("update " + t + " set v = " + c.other + " where id = 2");
        const std::string exact = "select cast(v as varchar(40)) from " + t + " order by id";
        const Rows others = Read(exact);
        ASSERT_NE(others[0], others[1]);
        query.Last();
        query.Edit();
        F(u"v").SetText(u"");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
        EXPECT_EQ(Read(exact), others);
        query.Cancel();
        // Row 1, unchanged by anyone else, takes the change.
        query.First();
        query.Edit();
        F(u"v").SetText(u"");
        query.Post();
        const bool text = std::string(c.type).rfind("varchar", 0) == 0;
        EXPECT_EQ(Read(exact), (Rows{text ? "" : "NULL", others[1]}));
        query.Close();
    }
}

// Long text and binary cannot be changed in the grid, but another client's change of them still
// keeps a row from being deleted, or, without a key, from being changed.
TEST_P(Editing, LongTextAndBinaryChangedMeanwhileKeepTheRow) {
    const std::string& blob = b.blobType;
    const std::string bytes1 = b.Bytes("01"), bytes2 = b.Bytes("02");
    for (const std::string& other : std::vector<std::string>{"m = 'changed'", "b = " + bytes2}) {
        SCOPED_TRACE(other);
        const std::string k = Table("kd");
        Exec("create table " + k + " (id integer primary key, m text, b " + blob + ")");
        Exec("insert into " + k + " values (1, 'memo', " + bytes1 + ")");
        Open("select * from " + k);
        OtherClient("update " + k + " set " + other);
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedForDeleteMessage);
        EXPECT_EQ(Read("select count(*) from " + k), (Rows{"1"}));

        const std::string t = Table("kl");
        Exec("create table " + t + " (name varchar(10), m text, b " + blob + ")");
        Exec("insert into " + t + " values ('a', 'memo', " + bytes1 + ")");
        Open("select * from " + t);
        OtherClient("update " + t + " set " + other);
        query.Edit();
        F(u"name").SetText(u"x");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
        EXPECT_EQ(Read("select name from " + t), (Rows{"a"}));
        query.Close();
    }
}

// SQLite keeps any value in any column, psqlODBC hands over BC dates and 'infinity' as plain
// dates: such values are shown as the database gives them where the kind cannot hold them, and
// never find a row. A row that only they tell apart from another is not changed.
TEST_P(Editing, ValuesNotHandedOverExactlyNeverFindARow) {
    const std::string t = Table("x");
    const dbtest::InexactRows& x = b.inexact;
    if (x.type.empty()) GTEST_SKIP() << "the database holds no such values";
    Exec("create table " + t + " (v " + x.type + ", name varchar(10))");
    Exec("insert into " + t + " values " + x.values);
    Open("select * from " + t);
    ASSERT_EQ(query.RecordCount(), 4);
    Rows seen;
    for (int r = 1; r <= 4; ++r) {
        query.SetRecNo(r);
        seen.push_back(text::Utf16ToUtf8(F(u"v").DisplayText()) + "|" +
                       text::Utf16ToUtf8(F(u"name").Text()));
    }
    ASSERT_EQ(x.shown.size(), seen.size());
    for (size_t r = 0; r < seen.size(); ++r) {
        if (!x.shown[r].empty()) {
            EXPECT_EQ(seen[r], x.shown[r]) << r;
        }
    }
    const Rows before = Read("select * from " + t + " order by name");
    for (int r : {1, 3}) {
        query.SetRecNo(r);
        query.Edit();
        F(u"name").SetText(u"z");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage) << r;
        query.Cancel();
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedForDeleteMessage) << r;
    }
    EXPECT_EQ(Read("select * from " + t + " order by name"), before);
    // With a key such a value is compared as the text it was read as: the row changes.
    const std::string k = Table("xk");
    Exec("create table " + k + " (id integer primary key, v " + x.keyedType + ")");
    Exec("insert into " + k + " values (1, " + x.keyedValue + ")");
    Open("select * from " + k);
    query.Edit();
    F(u"v").SetText(x.typed);
    query.Post();
    EXPECT_EQ(Read("select v from " + k), (Rows{x.stored}));
}

}  // namespace
