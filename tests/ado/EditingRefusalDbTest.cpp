// Changes that the real test databases (scripts/testdb.sh) refuse, values that cannot be
// written, and results that cannot be changed.
#include <string>
#include <vector>

#include "tests/ado/EditingDbFixture.h"

namespace {

using namespace editingdb;

// Each case breaks one constraint of row 1 and posts. The error text is searched in lower case for
// a word from the database, since the wording differs by backend.
TEST_P(Editing, ARefusedConstraintKeepsTheRowInEditingWithTheProviderMessage) {
    const std::string t = Table("c");
    Exec("create table " + t +
         " (id integer primary key, qty integer not null check (qty > 0), code varchar(5) unique)");
    Exec("insert into " + t + " values (1, 1, 'x'), (2, 2, 'y')");
    Open("select * from " + t + " order by id");
    struct Case {
        const char16_t* field;
        const char16_t* text;
        std::string word;  // in the database's own message
    };
    // Empty text in an integer field becomes null and meets not null, -1 fails the check, and 'y'
    // already belongs to row 2.
    for (const Case& c : {Case{u"qty", u"", "null"}, Case{u"qty", u"-1", b.checkWord},
                          Case{u"code", u"y", b.uniqueWord}}) {
        query.Edit();
        F(c.field).SetText(c.text);
        const std::string message = Failure([&] { query.Post(); });
        EXPECT_NE(text::LowerAscii(message).find(c.word), std::string::npos) << message;
        // A refused post must keep the typed value pending, so the user can correct it instead of
        // typing it again.
        EXPECT_EQ(query.State(), dsEdit);
        EXPECT_TRUE(query.Modified());
        // Drops the refused value. Otherwise it would still be pending in the next case, whose
        // error could then come from the wrong column.
        query.Cancel();
    }
    // The connection is fine afterwards: a valid change goes through.
    query.Edit();
    F(u"qty").SetText(u"5");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|5|x", "2|2|y"}));
}

TEST_P(Editing, ConversionAndSizeLimits) {
    const std::string t = Table("s");
    Exec("create table " + t + " (id integer primary key, n smallint, name varchar(5))");
    Exec("insert into " + t + " values (1, 1, 'a')");
    Open("select * from " + t);
    ASSERT_EQ(F(u"n").DataType(), ftSmallint);
    ASSERT_EQ(F(u"name").Size(), 5);
    query.Edit();
    const std::string n = b.Stored(std::string("n"));  // the field's name as the result gives it
    EXPECT_EQ(
        Failure([&] { F(u"n").SetText(u"32768"); }),
        "'32768' is not a valid value for field '" + n + "'. The allowed range is -32768 to 32767");
    EXPECT_EQ(Failure([&] { F(u"n").SetText(u"abc"); }),
              "'abc' is not a valid integer value for field '" + n + "'");
    // The refused texts above left the row in editing, so this needs no new Edit. The lowest
    // smallint is itself allowed.
    F(u"n").SetText(u"-32768");
    // Text that is too long is cut without an error: eight characters become the five that are
    // read back.
    F(u"name").SetText(u"abcdefgh");
    query.Post();
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|-32768|abcde"}));
}

TEST_P(Editing, ResultsThatCannotBeChanged) {
    const std::string t = Table("r");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a')");
    query.SetLockType(ltReadOnly);
    Open("select * from " + t);
    EXPECT_FALSE(query.CanModify());
    // Back to a lock type that allows changes, so that the join and the aggregate below are
    // read-only because of their own shape.
    query.SetLockType(ltOptimistic);
    const std::string u = Table("u");
    Exec("create table " + u + " (uid integer primary key, label varchar(10))");
    Exec("insert into " + u + " values (1, 'l')");
    Open("select * from " + t + ", " + u + " where id = uid");
    EXPECT_FALSE(query.CanModify());
    Open("select count(*) from " + t);
    EXPECT_FALSE(query.CanModify());
}

// A column under another column's name (an alias in a subquery) makes the result read-only.
TEST_P(Editing, AResultWhoseColumnsMayNotBeTheirNamesIsReadOnly) {
    const std::string r = Table("r");
    Exec("create table " + r + " (id integer primary key, first varchar(10), last varchar(10))");
    Exec("insert into " + r + " values (1, 'f', 'l')");
    // In the first two statements the field called last shows the values of column first, so a
    // change written by field name would land in the wrong column. The third only has a subquery
    // in its condition and is refused as well.
    for (const std::string& sql :
         {"select * from (select id, first as last, last as first from " + r + ") s",
          "select id, first as last, last as first from " + r,
          "select * from " + r + " where id in (select 1)"}) {
        SCOPED_TRACE(sql);
        Open(sql);
        EXPECT_FALSE(query.CanModify());
        EXPECT_THROW(query.Edit(), EDatabaseError);
    }
    // The control case: the same table, selected plainly, can be changed, so the refusals above
    // come from the statements and not from the table.
    Open("select * from " + r);
    EXPECT_TRUE(query.CanModify());
    EXPECT_EQ(Read("select * from " + r), (Rows{"1|f|l"}));
}

}  // namespace
