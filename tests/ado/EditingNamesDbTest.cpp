// Rows of every kind of column, and tables and columns whose names need quoting or lie outside
// ASCII, written to the real test databases (scripts/testdb.sh).
#include <algorithm>
#include <string>
#include <vector>

#include "tests/ado/EditingDbFixture.h"

namespace {

using namespace editingdb;

TEST_P(Editing, ValuesOfEveryKindLocateAndWriteTheRow) {
    const std::string t = Table("v");
    const std::string& ts = b.timestampType;
    const std::string& boolean = b.boolType;
    Exec("create table " + t + " (id integer primary key, price numeric(15,2), born date, at " +
         ts + ", ok " + boolean + ", name varchar(20), big bigint)");
    Exec("insert into " + t +
         " values (1, 12.50, '2024-02-29', '2024-02-29 13:05:09', true, 'a', 9007199254740993)");
    Open("select * from " + t);
    query.Edit();
    // Each changed column is compared with its original: the row is found only if every value
    // round-trips exactly.
    F(u"price").SetText(u"-0.25");
    F(u"born").SetText(u"1999-12-31");
    F(u"at").SetText(u"2000-01-01 00:00:01");
    F(u"ok").SetText(u"False");
    F(u"name").SetText(u"\u4e2d\u6587\U00020000");
    F(u"big").SetText(u"-9007199254740993");
    query.Post();
    const Rows rows = Read("select * from " + t);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0],
              "1|-0.25|1999-12-31|2000-01-01 "
              "00:00:01|False|\xe4\xb8\xad\xe6\x96\x87\xf0\xa0\x80\x80|-9007199254740993");
    // And back, now locating by the written values.
    query.Edit();
    F(u"price").SetText(u"1");
    query.Post();
}

// Identifiers come from the driver's metadata and reach the statements quoted.
TEST_P(Editing, SchemaAndIdentifiersThatNeedQuoting) {
    const std::string t = Table("q");
    const std::string schema = b.hasSchemas ? t + "_lib" : "";
    const std::string& q = b.quote;
    // Names quoted as typed, mixed case kept.
    // The schema is created unquoted: quoted as the database stores it.
    const std::string table =
        (schema.empty() ? "" : b.Q(b.Stored(schema)) + ".") + b.Q(t + " Odd" + q + q + "T");
    if (!schema.empty()) {
        Exec("drop schema if exists " + schema + " cascade");
        Exec("create schema " + schema);
    }
    Exec("drop table if exists " + table);
    Exec("create table " + table + " (" + b.Q("K" + q + q + "ey") + " integer primary key, " +
         b.Q("Mixed Name") + " varchar(10))");
    Exec("insert into " + table + " values (1, 'a'), (2, 'b')");
    Open("select * from " + table);
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    F(u"Mixed Name").SetText(u"x");
    query.Post();
    query.Last();
    query.Delete();
    EXPECT_EQ(Read("select * from " + table), (Rows{"1|x"}));
    // The change, after the read (and, in a library that journals nothing, a refused one).
    const auto update =
        std::find_if(statements.begin(), statements.end(),
                     [](const std::string& s) { return s.rfind("UPDATE ", 0) == 0; });
    ASSERT_NE(update, statements.end());
    const std::string named = b.libraryIsCatalog ? b.Q(b.library) + "." + table : table;
    EXPECT_EQ(*update, "UPDATE " + named + " SET " + b.Q("Mixed Name") + " = ? WHERE " +
                           b.Q("K" + q + q + "ey") + " = ? AND " + b.Q("Mixed Name") + " = ?");
    if (!schema.empty()) Exec("drop schema " + schema + " cascade");
}

// Column names outside ASCII come without trailing NULs, and rows of such tables are written.
TEST_P(Editing, ColumnNamesOutsideAscii) {
    const std::string t = Table("na");
    const std::u16string q = AnsiToWide(b.quote);
    const std::u16string create = AnsiToWide("create table " + t) + u" (" + q + u"\u7DE8\u865F" +
                                  q + u" integer primary key, " + q + u"\u540D\u7A31" + q +
                                  u" varchar(10))";
    {
        ado::odbc::OdbcStatement stmt = connection.Handle()->NewStatement();
        stmt.Check(ado::odbc::ExecDirect(stmt, create), "create");
    }
    Exec("insert into " + t + " values (1, 'a')");
    Open("select * from " + t);
    ASSERT_EQ(query.FieldCount(), 2);
    EXPECT_EQ(query.Fields(0).FieldName(), u"\u7DE8\u865F");
    EXPECT_EQ(query.Fields(1).FieldName(), u"\u540D\u7A31");
    query.Edit();
    query.Fields(1).SetText(u"b");
    EXPECT_EQ(Failure([&] { query.Post(); }), "");
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|b"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), Rows{});
}

// A table named outside ASCII finds its primary key in the catalog: a change is then located by the
// key and its own column, and lands although another client changed another column meanwhile
// (without the key every column would be compared and the change refused).
TEST_P(Editing, TableNameOutsideAsciiFindsItsKey) {
    const std::string table = b.Q(WideToAnsi(u"\u8A02\u55AE_") + b.name);  // quoted as typed
    Exec("drop table if exists " + table);
    Exec("create table " + table + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + table + " values (1, 'a', 1), (2, 'b', 2)");
    Open("select * from " + table + " order by id");
    ASSERT_TRUE(query.CanModify());
    OtherClient("update " + table + " set qty = 5 where id = 1");
    query.Edit();
    F(u"name").SetText(u"x");
    EXPECT_EQ(Failure([&] { query.Post(); }), "");
    EXPECT_EQ(Read("select * from " + table + " order by id"), (Rows{"1|x|5", "2|b|2"}));
}

}  // namespace
