// The table a query of ours reads, told from its text, and names as catalog search patterns.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ado/odbc/QueryTable.h"
#include "text/Cp950.h"

using ado::odbc::NameCase;
using ado::odbc::QueryTable;
using ado::odbc::StoredName;
using ado::odbc::TableOfQuery;

namespace {

// "catalog.schema.table" as found, a part in any case marked "~"; "-" for none.
std::string Show(const std::optional<QueryTable>& t) {
    if (!t) return "-";
    auto part = [](const StoredName& n) {
        return text::Utf16ToUtf8(n.text) + (n.anyCase ? "~" : "");
    };
    std::string out;
    if (t->catalog) out += part(*t->catalog) + ".";
    if (t->schema) out += part(*t->schema) + ".";
    return out + part(t->table);
}

struct Case {
    const char16_t* sql;
    NameCase unquoted;
    const char* found;
};

TEST(QueryTable, TheTableAsTheDatabaseStoresItsName) {
    const std::vector<Case> cases = {
        // The window's own query: the table text as typed, CR LF after it.
        {u"select * from MyLib.Orders\r\n", NameCase::Upper, "MYLIB.ORDERS"},
        {u"select * from mylib.orders", NameCase::Lower, "mylib.orders"},
        {u"SELECT * FROM MyLib.Orders", NameCase::Sensitive, "MyLib.Orders"},
        {u"select * from MyLib.Orders", NameCase::Mixed, "MyLib~.Orders~"},
        {u"select * from Orders", NameCase::Upper, "ORDERS"},
        {u"select * from RDB1.MYLIB.ORDERS", NameCase::Upper, "RDB1.MYLIB.ORDERS"},
        // IBM i names may hold $, # and @; blanks around the dot change nothing.
        {u"select * from  lib$1 . ord#@_x  ", NameCase::Upper, "LIB$1.ORD#@_X"},
        // Quoted parts as written, the quote doubled inside.
        {u"select * from \"MyLib\".\"Or\"\"ders\"", NameCase::Upper, "MyLib.Or\"ders"},
        {u"select * from \"my lib\".orders", NameCase::Upper, "my lib.ORDERS"},
        {u"select * from \"\u6E2C\u8A66\"", NameCase::Upper, "\xE6\xB8\xAC\xE8\xA9\xA6"},
        // Outside ASCII unquoted: kept where case is kept, refused where it folds.
        {u"select * from \u6E2C\u8A66", NameCase::Sensitive, "\xE6\xB8\xAC\xE8\xA9\xA6"},
        {u"select * from \u6E2C\u8A66", NameCase::Upper, "-"},
        {u"select * from \u00E9t\u00E9", NameCase::Lower, "-"},
        // Clauses that only filter, order or limit the rows of the one table.
        {u"select * from t order by name", NameCase::Upper, "T"},
        {u"select * from t where a = 'x, y' order by b, c", NameCase::Upper, "T"},
        {u"select * from t fetch first 5 rows only", NameCase::Upper, "T"},
        {u"select * from t for read only", NameCase::Upper, "T"},
        {u"select * from t where a = 'union select'", NameCase::Upper, "T"},
        // Anything that may bring rows of another table, or no table at all.
        {u"select * from t x", NameCase::Upper, "-"},
        {u"select * from t as x", NameCase::Upper, "-"},
        {u"select * from t, u", NameCase::Upper, "-"},
        {u"select * from t,", NameCase::Upper, "-"},
        {u"select * from t join u on t.a = u.a", NameCase::Upper, "-"},
        {u"select * from t where a = 1 union select * from u", NameCase::Upper, "-"},
        {u"select * from t where a = 1 except select * from u", NameCase::Upper, "-"},
        {u"select * from t;", NameCase::Upper, "-"},
        {u"select * from t; delete from u", NameCase::Upper, "-"},
        {u"select * from (select * from t)", NameCase::Upper, "-"},
        {u"select * from a.b.c.d", NameCase::Upper, "-"},
        {u"select * from lib.", NameCase::Upper, "-"},
        {u"select * from .t", NameCase::Upper, "-"},
        {u"select * from \"\"", NameCase::Upper, "-"},
        {u"select * from \"open", NameCase::Upper, "-"},
        {u"select * from lib/table", NameCase::Upper, "-"},
        {u"select * from", NameCase::Upper, "-"},
        {u"select a from t", NameCase::Upper, "-"},
        {u"select * from t where a = 'open", NameCase::Upper, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(TableOfQuery(c.sql, u"\"", c.unquoted)), c.found)
            << text::Utf16ToUtf8(c.sql);
}

TEST(QueryTable, TheDriversQuoteOnly) {
    EXPECT_EQ(Show(TableOfQuery(u"select * from `my``lib`.t", u"`", NameCase::Mixed)), "my`lib.t~");
    // Where the driver quotes with another character, a double quote is no name.
    EXPECT_EQ(Show(TableOfQuery(u"select * from \"t\"", u"`", NameCase::Mixed)), "-");
    // A driver that quotes nothing.
    EXPECT_EQ(Show(TableOfQuery(u"select * from lib.t", u"", NameCase::Upper)), "LIB.T");
}

TEST(QueryTable, SearchPatternMatchesTheNameOnly) {
    using ado::odbc::SearchPatternOf;
    EXPECT_EQ(SearchPatternOf(u"ORDER_ITEMS", u"\\"), u"ORDER\\_ITEMS");
    EXPECT_EQ(SearchPatternOf(u"A%B_\\C", u"\\"), u"A\\%B\\_\\\\C");
    EXPECT_EQ(SearchPatternOf(u"PLAIN", u"\\"), u"PLAIN");
    EXPECT_EQ(SearchPatternOf(u"A_B", u""), u"A_B");
}

}  // namespace
