#include "ado/odbc/CatalogTable.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "ado/odbc/QueryTable.h"
#include "ado/odbc/ResultColumns.h"
#include "ado/odbc/ValueCodec.h"
#include "base/Warning.h"
#include "text/Ascii.h"
#include "text/Cp950.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

// SQLColumns' result set, by the names ODBC gives its columns.
constexpr SQLUSMALLINT kTableCat = 1, kTableSchem = 2, kTableName = 3, kColumnName = 4;

struct CatalogColumn {
    std::u16string catalog, schema, table, column;
};

NameCase NameCaseOf(const DriverTraits& traits) {
    switch (traits.identifierCase) {
        case SQL_IC_UPPER:
            return NameCase::Upper;
        case SQL_IC_LOWER:
            return NameCase::Lower;
        case SQL_IC_SENSITIVE:
            return NameCase::Sensitive;
        default:
            return NameCase::Mixed;
    }
}

std::u16string Text(const OdbcStatement& stmt, SQLUSMALLINT col) {
    TValue v = GetValue(stmt, col, ftWideString);
    return IsNullValue(v) ? std::u16string()
                          : DriverName(std::get<std::u16string>(v), stmt.Traits());
}

bool Matches(const std::u16string& stored, const StoredName& name) {
    return name.anyCase ? text::EqualsIgnoringAsciiCase(stored, name.text) : stored == name.text;
}

// SQLColumns for the table's name; a part not given is not restricted.
std::vector<CatalogColumn> ColumnsOfTable(const OdbcConnection& connection, const QueryTable& t) {
    std::u16string escape;
    try {
        escape = connection.InfoString(SQL_SEARCH_PATTERN_ESCAPE);
    } catch (const EDatabaseError&) {
        // No escape: a "_" may match other names too, which the filter below drops.
        base::Warning("reading the catalog's pattern escape", std::current_exception());
    }
    const std::u16string catalog = t.catalog ? t.catalog->text : u"";
    const std::u16string schema = t.schema ? SearchPatternOf(t.schema->text, escape) : u"";
    const std::u16string table = SearchPatternOf(t.table.text, escape);

    OdbcStatement stmt = connection.NewStatement();
    SQLRETURN rc = Columns(stmt, catalog, schema, table);
    stmt.Check(rc, "SQLColumns");
    std::vector<CatalogColumn> out;
    while (true) {
        rc = SQLFetch(stmt.Get());
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLColumns");
        CatalogColumn c{Text(stmt, kTableCat), Text(stmt, kTableSchem), Text(stmt, kTableName),
                        Text(stmt, kColumnName)};
        // The pattern may have matched more than the name (no escape, or one not honoured).
        if (!Matches(c.table, t.table)) continue;
        if (t.schema && !Matches(c.schema, *t.schema)) continue;
        if (t.catalog && !Matches(c.catalog, *t.catalog)) continue;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

size_t NameFieldsFromCatalog(const OdbcConnection& connection, std::vector<TFieldDef>& fields,
                             const std::u16string& sql) {
    if (fields.empty()) return 0;
    for (const auto& f : fields)
        if (!f.BaseTable.empty() || !f.BaseColumn.empty()) return 0;
    std::vector<CatalogColumn> columns;
    bool typedSchema = false;
    try {
        const DriverTraits& traits = connection.Traits();
        const std::optional<QueryTable> table =
            TableOfQuery(sql, traits.identifierQuote, NameCaseOf(traits));
        if (!table) return 0;
        typedSchema = table->schema.has_value();
        columns = ColumnsOfTable(connection, *table);
    } catch (const EDatabaseError&) {
        // A driver without the catalog: the result stays as the driver showed it.
        base::Warning("finding the query's table in the catalog", std::current_exception());
        return 0;
    }
    if (columns.empty()) return 0;
    // The tables of that name: one where the name was typed with its schema. A bare name may be
    // found in several schemas; the statements then name it bare too, so that the database
    // resolves it as it resolved the query, and each of them must hold every field.
    using Table = std::tuple<std::u16string, std::u16string, std::u16string>;
    std::vector<Table> tables;
    for (const auto& c : columns)
        if (std::find(tables.begin(), tables.end(), Table{c.catalog, c.schema, c.table}) ==
            tables.end())
            tables.emplace_back(c.catalog, c.schema, c.table);
    if (typedSchema && tables.size() != 1) return 0;
    const std::u16string& tableName = std::get<2>(tables.front());
    for (const Table& t : tables) {
        if (std::get<2>(t) != tableName) return 0;  // names told apart by case alone
        // Every field the column of its very name, no column twice.
        std::vector<std::u16string> named;
        for (const auto& f : fields) {
            const auto n =
                std::count_if(columns.begin(), columns.end(), [&](const CatalogColumn& c) {
                    return Table{c.catalog, c.schema, c.table} == t && c.column == f.Name;
                });
            if (n != 1 || std::find(named.begin(), named.end(), f.Name) != named.end()) return 0;
            named.push_back(f.Name);
        }
    }
    // One table found: the query read it (a bare name that resolved elsewhere would have been
    // found there too), and it is named as the catalog names it.
    const bool one = tables.size() == 1;
    for (auto& f : fields) {
        f.BaseCatalog = one ? std::get<0>(tables.front()) : u"";
        f.BaseSchema = one ? std::get<1>(tables.front()) : u"";
        f.BaseTable = tableName;
        f.BaseColumn = f.Name;
    }
    return tables.size();
}

}  // namespace ado::odbc
