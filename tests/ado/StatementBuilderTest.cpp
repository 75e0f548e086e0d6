// Statements that write a row change: exact text and bound parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/StatementBuilder.h"
#include "tests/support/ShowValue.h"
#include "text/Cp950.h"

using namespace ado::dataset;

namespace {

// An empty table name leaves BaseColumn empty too, which is how these tests describe an
// expression: a result column with no table column to write to or compare.
TFieldDef Column(const char16_t* name, TFieldType t, const char16_t* table = u"items") {
    TFieldDef d;
    d.Name = name;
    d.DataType = t;
    d.BaseSchema = u"public";
    d.BaseTable = table;
    d.BaseColumn = table[0] ? name : u"";
    return d;
}

// Positions in Fields(), Original() and the changed flags alike; all of them must keep this order.
// kCount is the number of columns, not a column.
enum { kId, kName, kPrice, kRatio, kNote, kPic, kBorn, kOdd, kExpr, kCount };

std::vector<TFieldDef> Fields() {
    std::vector<TFieldDef> f = {
        Column(u"id", ftInteger),  Column(u"name", ftString),     Column(u"price", ftBCD),
        Column(u"ratio", ftFloat), Column(u"note", ftMemo),       Column(u"pic", ftBlob),
        Column(u"born", ftDate),   Column(u"odd\"col", ftString), Column(u"expr", ftInteger, u""),
    };
    return f;
}

// The row as it was read, one value for each entry of Fields(). The conditions of a statement are
// expected to bind these values, not the edited ones.
std::vector<TValue> Original() {
    return {int64_t{7},
            std::u16string(u"old"),
            TBcd{125000, false},
            0.5,
            std::u16string(u"memo"),
            TBytes{"\x01\x02"},
            TDate{2024, 2, 29},
            std::u16string(u"q"),
            int64_t{99}};
}

// The standard's forms, as a dialect hands them over.
StatementForms StandardForms() { return {u" FOR UPDATE", u" DEFAULT VALUES", u"", u""}; }

// Keys are given as field positions. The fifth member, true here, lets date columns be compared,
// and the forms are pieces of SQL that the builder adds as they stand.
WriteTarget Keyed(std::u16string quote = u"\"") {
    return {u"public", u"items", {kId}, quote, true, StandardForms()};
}
WriteTarget Keyless() { return {u"public", u"items", {}, u"\""}; }

// SQL, then each parameter as field=value, "name=text:old".
std::string Render(const SqlStatement& s) {
    std::string out = text::Utf16ToUtf8(s.Sql);
    const auto fields = Fields();
    // Field is a position in Fields(), so this fits only statements built from that list. The
    // parameters are shown in binding order, which has to match the question marks in the text.
    for (const auto& p : s.Params)
        out += " | " + text::Utf16ToUtf8(fields[static_cast<size_t>(p.Field)].Name) + "=" +
               ShowValue(p.Value);
    return out;
}

// One flag for each field, set at the listed positions; an empty list means that no column
// changed.
std::vector<bool> Changed(std::initializer_list<int> which) {
    std::vector<bool> c(kCount, false);
    for (int i : which) c[static_cast<size_t>(i)] = true;
    return c;
}

struct UpdateCase {
    const char* what;
    WriteTarget target;
    std::vector<bool> changed;
    std::vector<TValue> original;
    std::string expected;
};

TEST(StatementBuilder, Update) {
    std::vector<TValue> nullName = Original();
    nullName[kName] = TValue{};
    // The expected text puts the SET parameters, taken from the new values, before those of WHERE,
    // taken from the originals. With a key the condition is the key and the changed columns that
    // can be compared; without one it is every such column. An original null gives IS NULL and
    // binds nothing, because "= NULL" is not true for any row in SQL.
    const std::vector<UpdateCase> cases = {
        {"key and the originals of the changed columns", Keyed(), Changed({kName, kPrice}),
         Original(),
         "UPDATE \"public\".\"items\" SET \"name\" = ?, \"price\" = ? WHERE \"id\" = ? AND "
         "\"name\" "
         "= ? AND \"price\" = ? | name=text:new | price=bcd:10000 | id=int:7 | name=text:old | "
         "price=bcd:125000"},
        {"a null original is compared with IS NULL", Keyed(), Changed({kName}), nullName,
         "UPDATE \"public\".\"items\" SET \"name\" = ? WHERE \"id\" = ? AND \"name\" IS NULL | "
         "name=text:new | id=int:7"},
        {"floating point, long text and binary are set but never compared", Keyed(),
         Changed({kRatio, kNote, kPic}), Original(),
         "UPDATE \"public\".\"items\" SET \"ratio\" = ?, \"note\" = ?, \"pic\" = ? WHERE \"id\" = "
         "? | ratio=float:0.25 | note=text:new note | pic=bytes | id=int:7"},
        {"a changed key is located by its original value", Keyed(), Changed({kId}), Original(),
         "UPDATE \"public\".\"items\" SET \"id\" = ? WHERE \"id\" = ? | id=int:8 | id=int:7"},
        {"without a key every comparable column", Keyless(), Changed({kName}), Original(),
         "UPDATE \"public\".\"items\" SET \"name\" = ? WHERE \"id\" = ? AND \"name\" = ? AND "
         "\"price\" = ? AND \"born\" = ? AND \"odd\"\"col\" = ? | name=text:new | id=int:7 | "
         "name=text:old | "
         "price=bcd:125000 | born=date:2024-02-29 | odd\"col=text:q"},
        {"an expression is neither set nor compared", Keyless(), Changed({kExpr, kName}),
         Original(),
         "UPDATE \"public\".\"items\" SET \"name\" = ? WHERE \"id\" = ? AND \"name\" = ? AND "
         "\"price\" = ? AND \"born\" = ? AND \"odd\"\"col\" = ? | name=text:new | id=int:7 | "
         "name=text:old | "
         "price=bcd:125000 | born=date:2024-02-29 | odd\"col=text:q"},
        {"a driver without quoting and a table without schema",
         {u"", u"items", {kId}, u""},
         Changed({kName}),
         Original(),
         "UPDATE items SET name = ? WHERE id = ? AND name = ? | name=text:new | id=int:7 | "
         "name=text:old"},
        {"another quote character is doubled inside",
         {u"my`lib", u"items", {kId}, u"`"},
         Changed({kOdd}),
         Original(),
         "UPDATE `my``lib`.`items` SET `odd\"col` = ? WHERE `id` = ? AND `odd\"col` = ? | "
         "odd\"col=text:new odd | id=int:7 | odd\"col=text:q"},
        {"nothing changed writes nothing", Keyed(), Changed({}), Original(), ""},
        {"dates kept as text of any form are set but not compared",
         {u"", u"items", {}, u"\"", /*CompareDateTimes=*/false},
         Changed({kBorn}),
         Original(),
         "UPDATE \"items\" SET \"born\" = ? WHERE \"id\" = ? AND \"name\" = ? AND \"price\" = ? "
         "AND \"odd\"\"col\" = ? | born=date:2024-02-29 | id=int:7 | name=text:old | "
         "price=bcd:125000 | odd\"col=text:q"},
    };
    // One set of new values serves all cases, and the flags alone decide what is written: id is 8
    // here, yet it appears in SET just where kId is flagged. The date is left as it was, so the
    // last case writes born with an equal value because its flag is set.
    std::vector<TValue> values = Original();
    values[kId] = int64_t{8};
    values[kName] = std::u16string(u"new");
    values[kPrice] = TBcd{10000, false};
    values[kRatio] = 0.25;
    values[kNote] = std::u16string(u"new note");
    values[kPic] = TBytes{"\x03"};
    values[kOdd] = std::u16string(u"new odd");
    values[kExpr] = int64_t{1};
    for (const auto& c : cases)
        EXPECT_EQ(Render(BuildUpdateStatement(c.target, Fields(), c.original, values, c.changed)),
                  c.expected)
            << c.what;
}

TEST(StatementBuilder, UpdateRefusesWhenNoColumnLocatesTheRow) {
    // With no key, and just a floating point and a long text column, no condition can be formed. A
    // statement without WHERE would reach the whole table, so both builders must throw instead.
    std::vector<TFieldDef> fields = {Column(u"ratio", ftFloat), Column(u"note", ftMemo)};
    std::vector<TValue> row = {0.5, std::u16string(u"x")};
    const WriteTarget t{u"", u"items", {}, u"\""};
    EXPECT_THROW(BuildUpdateStatement(t, fields, row, row, {true, false}), EDatabaseError);
    EXPECT_THROW(BuildDeleteStatement(t, fields, row), EDatabaseError);
}

TEST(StatementBuilder, Delete) {
    // The null price has to show up as IS NULL and without a parameter, so the bound values go
    // straight from name to born.
    std::vector<TValue> nullPrice = Original();
    nullPrice[kPrice] = TValue{};
    // With a key the other columns are compared as well: a row changed meanwhile stays.
    EXPECT_EQ(Render(BuildDeleteStatement(Keyed(), Fields(), nullPrice)),
              "DELETE FROM \"public\".\"items\" WHERE \"id\" = ? AND \"name\" = ? AND \"price\" IS "
              "NULL AND \"born\" = ? AND \"odd\"\"col\" = ? | id=int:7 | name=text:old | "
              "born=date:2024-02-29 | odd\"col=text:q");
    // The key columns come first, in the order of the key and not of the fields, and are not
    // repeated among the other columns that follow in field order.
    const WriteTarget composite{u"public", u"items", {kName, kId}, u"\""};
    EXPECT_EQ(
        Render(BuildDeleteStatement(composite, Fields(), Original())),
        "DELETE FROM \"public\".\"items\" WHERE \"name\" = ? AND \"id\" = ? AND \"price\" = ? "
        "AND \"born\" = ? AND \"odd\"\"col\" = ? | name=text:old | id=int:7 | price=bcd:125000 | "
        "born=date:2024-02-29 | odd\"col=text:q");
    EXPECT_EQ(
        Render(BuildDeleteStatement(Keyless(), Fields(), Original())),
        "DELETE FROM \"public\".\"items\" WHERE \"id\" = ? AND \"name\" = ? AND \"price\" = ? "
        "AND \"born\" = ? AND \"odd\"\"col\" = ? | id=int:7 | name=text:old | price=bcd:125000 | "
        "born=date:2024-02-29 | odd\"col=text:q");
}

// Alone in autocommit, a statement that the key does not locate carries its own count: of two
// equal rows it changes neither. The key locates one row by itself.
TEST(StatementBuilder, CountsTheRowsReachedWhereNothingCanBeRolledBack) {
    std::vector<TFieldDef> fields = {Column(u"name", ftString, u"T"),
                                     Column(u"qty", ftInteger, u"T")};
    const std::vector<TValue> row = {std::u16string(u"a"), int64_t{1}};
    const std::vector<TValue> values = {std::u16string(u"a"), int64_t{9}};
    // Render names parameters from Fields(), where position 1 is "name"; here position 1 is "qty",
    // so the local list is used.
    auto show = [&](const SqlStatement& st) {
        std::string out = text::Utf16ToUtf8(st.Sql);
        for (const auto& p : st.Params)
            out += " | " + text::Utf16ToUtf8(fields[static_cast<size_t>(p.Field)].Name) + "=" +
                   ShowValue(p.Value);
        return out;
    };
    WriteTarget keyless{u"LIB", u"T", {}, u"\""};
    // The condition is repeated inside the count, so its values are bound twice, after the new
    // one: 9, then a, 1, then a, 1. With two equal rows the count is 2, the comparison with 1
    // fails, and neither row changes.
    keyless.CountsRowsReached = true;
    EXPECT_EQ(show(BuildUpdateStatement(keyless, fields, row, values, {false, true})),
              "UPDATE \"LIB\".\"T\" SET \"qty\" = ? WHERE \"name\" = ? AND \"qty\" = ? AND "
              "(SELECT COUNT(*) FROM \"LIB\".\"T\" WHERE \"name\" = ? AND \"qty\" = ?) = 1 | "
              "qty=int:9 | name=text:a | qty=int:1 | name=text:a | qty=int:1");
    EXPECT_EQ(show(BuildDeleteStatement(keyless, fields, row)),
              "DELETE FROM \"LIB\".\"T\" WHERE \"name\" = ? AND \"qty\" = ? AND (SELECT "
              "COUNT(*) FROM \"LIB\".\"T\" WHERE \"name\" = ? AND \"qty\" = ?) = 1 | "
              "name=text:a | qty=int:1 | name=text:a | qty=int:1");
    // Both copies of the condition must treat the null alike, as IS NULL, which leaves qty as the
    // one value bound, twice.
    const std::vector<TValue> nullName = {TValue{}, int64_t{1}};
    EXPECT_EQ(show(BuildDeleteStatement(keyless, fields, nullName)),
              "DELETE FROM \"LIB\".\"T\" WHERE \"name\" IS NULL AND \"qty\" = ? AND (SELECT "
              "COUNT(*) FROM \"LIB\".\"T\" WHERE \"name\" IS NULL AND \"qty\" = ?) = 1 | "
              "qty=int:1 | qty=int:1");
    // Position 0, name, is the key here. The flag stays set, but the expected statements carry no
    // count.
    WriteTarget keyed{u"LIB", u"T", {0}, u"\""};
    keyed.CountsRowsReached = true;
    EXPECT_EQ(show(BuildUpdateStatement(keyed, fields, row, values, {false, true})),
              "UPDATE \"LIB\".\"T\" SET \"qty\" = ? WHERE \"name\" = ? AND \"qty\" = ? | "
              "qty=int:9 | name=text:a | qty=int:1");
    EXPECT_EQ(show(BuildDeleteStatement(keyed, fields, row)),
              "DELETE FROM \"LIB\".\"T\" WHERE \"name\" = ? AND \"qty\" = ? | name=text:a | "
              "qty=int:1");
}

TEST(StatementBuilder, Insert) {
    std::vector<TFieldDef> fields = Fields();
    fields[kId].AutoIncrement = true;
    // All values start as null; price is flagged as changed in the first insert below but keeps
    // its null, which is why it is missing from the column list.
    std::vector<TValue> values(kCount);
    // Given although the column is generated: the same 5 is dropped with these fields and written
    // further down, where Fields() has no AutoIncrement flag.
    values[kId] = int64_t{5};
    values[kName] = std::u16string(u"n");
    values[kExpr] = int64_t{3};
    values[kBorn] = TDate{2024, 1, 1};
    // The auto-increment id, the expression and the null price are left to the database.
    EXPECT_EQ(text::Utf16ToUtf8(BuildInsertStatement(Keyed(), fields, values,
                                                     Changed({kId, kName, kPrice, kBorn, kExpr}))
                                    .Sql),
              "INSERT INTO \"public\".\"items\" (\"name\", \"born\") VALUES (?, ?)");
    // The parameters carry field positions, not positions in the column list: born is the second
    // parameter but still has Field kBorn.
    SqlStatement s = BuildInsertStatement(Keyed(), fields, values, Changed({kName, kBorn}));
    // Stops the test here on a wrong count, since the two lines below index into the list.
    ASSERT_EQ(s.Params.size(), 2u);
    EXPECT_EQ(s.Params[0].Field, kName);
    EXPECT_EQ(s.Params[1].Field, kBorn);
    // A key that is not generated is written like any column.
    EXPECT_EQ(Render(BuildInsertStatement(Keyed(), Fields(), values, Changed({kId, kName}))),
              "INSERT INTO \"public\".\"items\" (\"id\", \"name\") VALUES (?, ?) | id=int:5 | "
              "name=text:n");
    // A row without values takes the target's empty-insert form; without one it is refused.
    EXPECT_EQ(Render(BuildInsertStatement(Keyed(), fields, values, Changed({}))),
              "INSERT INTO \"public\".\"items\" DEFAULT VALUES");
    // The forms are put in unchanged, so each brings its own blanks: RETURNING ends with one
    // because the column list follows it directly. The two fields passed are the first two of the
    // list, so positions 0 and 1 still match values.
    WriteTarget emptyList = Keyed(u"`");
    emptyList.Forms.EmptyInsert = u" () VALUES ()";
    emptyList.Forms.ReturningClause = u" RETURNING ";
    EXPECT_EQ(Render(BuildInsertStatement(emptyList, {fields[kId], fields[kName]}, values,
                                          {false, false})),
              "INSERT INTO `public`.`items` () VALUES () RETURNING `id`, `name`");
    WriteTarget none = Keyed();
    // With no values and no form for an empty row there is no statement to build, hence the
    // exception.
    none.Forms.EmptyInsert.clear();
    EXPECT_THROW(BuildInsertStatement(none, fields, values, Changed({})), EDatabaseError);
}

TEST(StatementBuilder, SelectRowByKey) {
    // Only the key is compared, unlike in a delete, and the expression column is left out of the
    // select list because it has no table column behind it.
    EXPECT_EQ(Render(BuildSelectRowStatement(Keyed(), Fields(), Original())),
              "SELECT \"id\", \"name\", \"price\", \"ratio\", \"note\", \"pic\", \"born\", "
              "\"odd\"\"col\" FROM \"public\".\"items\" WHERE \"id\" = ? | id=int:7");
    // An empty Sql is the answer when the key cannot find the row, without an exception: here
    // there is no key, and below the key value is null. A caller has to test for it before running
    // the statement.
    EXPECT_EQ(BuildSelectRowStatement(Keyless(), Fields(), Original()).Sql, u"");
    std::vector<TValue> noId = Original();
    noId[kId] = TValue{};
    EXPECT_EQ(BuildSelectRowStatement(Keyed(), Fields(), noId).Sql, u"");
}

// A decimal that did not fit the fixed point, or one of a column with more decimals than it keeps,
// is not the stored value: comparing it could find another row.
TEST(StatementBuilder, DecimalsNotHeldExactlyAreNeverCompared) {
    std::vector<TValue> overflow = Original();
    // The 0 is a placeholder beside the overflow flag; comparing with it would look for rows whose
    // price really is 0.
    overflow[kPrice] = TBcd{0, true};
    std::vector<TValue> values = Original();
    values[kName] = std::u16string(u"new");
    values[kPrice] = TBcd{10000, false};
    // The key itself is the value that cannot be compared, so the update falls back to the other
    // comparable columns: id, name, born and odd"col.
    const WriteTarget byPrice{u"public", u"items", {kPrice}, u"\""};
    EXPECT_EQ(Render(BuildUpdateStatement(byPrice, Fields(), overflow, values, Changed({kName}))),
              "UPDATE \"public\".\"items\" SET \"name\" = ? WHERE \"id\" = ? AND \"name\" = ? "
              "AND \"born\" = ? AND \"odd\"\"col\" = ? | name=text:new | id=int:7 | name=text:old "
              "| born=date:2024-02-29 | "
              "odd\"col=text:q");
    // Here the key is id and still usable; price just drops out of the extra conditions.
    EXPECT_EQ(Render(BuildDeleteStatement(Keyed(), Fields(), overflow)),
              "DELETE FROM \"public\".\"items\" WHERE \"id\" = ? AND \"name\" = ? AND "
              "\"born\" = ? AND \"odd\"\"col\" = ? | id=int:7 | name=text:old | "
              "born=date:2024-02-29 | odd\"col=text:q");
    // Reading the row by its key has no such fallback and gives the empty statement.
    EXPECT_EQ(BuildSelectRowStatement(byPrice, Fields(), overflow).Sql, u"");

    // A decimal held rounded, beside its exact text, is compared (and bound as that text); text
    // in a column of another kind (SQLite's 'abc' in an integer column) never is.
    std::vector<TValue> held = Original();
    // 1.123456 at four decimals is 11235 rounded. The exact text beside it keeps the value usable
    // in a condition, and the rendered parameter shows both, as 11235=1.123456.
    held[kPrice] = TBcd{11235, false, "1.123456"};
    // The key now holds text in an integer column, so id leaves the condition; the delete goes by
    // the remaining columns, and the select by key below is empty.
    held[kId] = std::u16string(u"abc");
    EXPECT_EQ(Render(BuildDeleteStatement(Keyed(), Fields(), held)),
              "DELETE FROM \"public\".\"items\" WHERE \"name\" = ? AND \"price\" = ? AND "
              "\"born\" = ? AND \"odd\"\"col\" = ? | name=text:old | price=bcd:11235=1.123456 | "
              "born=date:2024-02-29 | "
              "odd\"col=text:q");
    EXPECT_EQ(BuildSelectRowStatement(Keyed(), Fields(), held).Sql, u"");
}

// The row read again before a change: by the key, else by every column that locates; locked
// where the target can.
TEST(StatementBuilder, Locate) {
    // The key alone locates the row, without the other originals, so a row whose other columns
    // were changed meanwhile is still found and can be looked at. The lock clause comes last,
    // after the condition.
    EXPECT_EQ(Render(BuildLocateStatement(Keyed(), Fields(), Original(), RowLock::ForChange)),
              "SELECT \"id\", \"name\", \"price\", \"ratio\", \"note\", \"pic\", \"born\", "
              "\"odd\"\"col\" FROM \"public\".\"items\" WHERE \"id\" = ? FOR UPDATE | id=int:7");
    // Without a key the condition is the same set of comparable columns as for a delete, and
    // RowLock::None adds no clause.
    EXPECT_EQ(Render(BuildLocateStatement(Keyless(), Fields(), Original(), RowLock::None)),
              "SELECT \"id\", \"name\", \"price\", \"ratio\", \"note\", \"pic\", \"born\", "
              "\"odd\"\"col\" FROM \"public\".\"items\" WHERE \"id\" = ? AND \"name\" = ? AND "
              "\"price\" = ? AND \"born\" = ? AND \"odd\"\"col\" = ? | id=int:7 | name=text:old | "
              "price=bcd:125000 | born=date:2024-02-29 | odd\"col=text:q");
    WriteTarget noLock = Keyed();
    // A lock is asked for, but the target has no clause for it: the plain select is expected, not
    // an exception.
    noLock.Forms.LockClause.clear();
    EXPECT_EQ(text::Utf16ToUtf8(
                  BuildLocateStatement(noLock, Fields(), Original(), RowLock::ForChange).Sql),
              "SELECT \"id\", \"name\", \"price\", \"ratio\", \"note\", \"pic\", \"born\", "
              "\"odd\"\"col\" FROM \"public\".\"items\" WHERE \"id\" = ?");
    // Nothing here can be compared, so locating throws, unlike BuildSelectRowStatement, which
    // answers with an empty text.
    std::vector<TFieldDef> fields = {Column(u"ratio", ftFloat), Column(u"note", ftMemo)};
    std::vector<TValue> row = {0.5, std::u16string(u"x")};
    EXPECT_THROW(BuildLocateStatement(Keyless(), fields, row, RowLock::ForChange), EDatabaseError);
}

TEST(StatementBuilder, InsertReturningAndInsertedRow) {
    WriteTarget t = Keyed();
    // The returned list names each column that has a table column, not just the inserted ones, so
    // values filled in by the database come back too; the expression is left out.
    t.Forms.ReturningClause = u" RETURNING ";
    std::vector<TValue> values(kCount);
    values[kName] = std::u16string(u"n");
    EXPECT_EQ(text::Utf16ToUtf8(BuildInsertStatement(t, Fields(), values, Changed({kName})).Sql),
              "INSERT INTO \"public\".\"items\" (\"name\") VALUES (?) RETURNING \"id\", \"name\", "
              "\"price\", \"ratio\", \"note\", \"pic\", \"born\", \"odd\"\"col\"");
    WriteTarget byRowId{u"", u"items", {}, u"\""};
    // With no predicate for the row just inserted there is no way to ask for it, and the statement
    // is empty. Once set, the predicate follows WHERE as it stands, unquoted and without
    // parameters.
    EXPECT_EQ(BuildSelectInsertedStatement(byRowId, {Column(u"id", ftInteger)}).Sql, u"");
    byRowId.Forms.InsertedRowPredicate = u"rowid = last_insert_rowid()";
    EXPECT_EQ(
        text::Utf16ToUtf8(BuildSelectInsertedStatement(byRowId, {Column(u"id", ftInteger)}).Sql),
        "SELECT \"id\" FROM \"items\" WHERE rowid = last_insert_rowid()");
}

// Only "select * from" one table with no parenthesis can have no column under another's name.
TEST(StatementBuilder, SelectsWholeRows) {
    struct Case {
        const char16_t* sql;
        bool whole;
    };
    // Parentheses count outside quotes alone: "Odd (T)" and 'x(' hold some and still pass, while a
    // subquery in the condition does not. "fromr" shows that the keyword must end where a word
    // ends.
    for (const Case& c : {
             Case{u"select * from t", true},
             Case{u"SELECT  *  FROM  lib.\"Odd (T)\" where a = 'x(' order by 1\r\n", true},
             Case{u"select * from t where id in (select id from u)", false},
             Case{u"select * from (select id, first as last, last as first from r) s", false},
             Case{u"select id, first as last from r", false},
             Case{u"select *, id from r", false},
             Case{u"select * fromr", false},
             Case{u"select count(*) from t", false},
         })
        EXPECT_EQ(SelectsWholeRows(c.sql), c.whole) << text::Utf16ToUtf8(c.sql);
}

TEST(StatementBuilder, QuoteIdentifier) {
    // The quote character inside a name is doubled and the whole is wrapped: a name that is one
    // quote becomes four, two of them the wrapping. Other characters, such as a semicolon or a
    // different quote character, stay as they are within the one identifier.
    EXPECT_EQ(QuoteIdentifier(u"a\"b", u"\""), u"\"a\"\"b\"");
    EXPECT_EQ(QuoteIdentifier(u"\"", u"\""), u"\"\"\"\"");
    EXPECT_EQ(QuoteIdentifier(u"x; DROP TABLE t", u"\""), u"\"x; DROP TABLE t\"");
    EXPECT_EQ(QuoteIdentifier(u"a`b", u"`"), u"`a``b`");
    // An empty quote string returns the name unchanged, with nothing wrapped or doubled.
    EXPECT_EQ(QuoteIdentifier(u"plain", u""), u"plain");
}

}  // namespace
