#include "ado/odbc/WriteTarget.h"

#include <algorithm>
#include <map>

#include "ado/odbc/ResultColumns.h"
#include "ado/odbc/ValueCodec.h"
#include "base/Warning.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

// The columns of SQLPrimaryKeys' result that name the table, a key column and its place in the
// key.
constexpr SQLUSMALLINT kPrimaryKeyTableCatalog = 1;  // TABLE_CAT
constexpr SQLUSMALLINT kPrimaryKeyTableSchema = 2;   // TABLE_SCHEM
constexpr SQLUSMALLINT kPrimaryKeyColumnName = 4;    // COLUMN_NAME
constexpr SQLUSMALLINT kPrimaryKeySequence = 5;      // KEY_SEQ

}  // namespace

std::optional<WriteTarget> FindWriteTarget(const OdbcConnection& connection,
                                           const std::vector<TFieldDef>& fields,
                                           const std::u16string& sql, size_t tablesOfName) {
    // A column under another column's name (an alias in a subquery, which some drivers report
    // as the base column) would take a change meant for the column it shows.
    if (!SelectsWholeRows(sql)) return std::nullopt;
    WriteTarget target;
    bool found = false;
    for (const auto& f : fields) {
        if (f.BaseTable.empty() || f.BaseColumn.empty()) continue;
        if (f.Name != f.BaseColumn) return std::nullopt;
        if (!found) {
            target.Catalog = f.BaseCatalog;
            target.Schema = f.BaseSchema;
            target.Table = f.BaseTable;
            found = true;
        } else if (f.BaseTable != target.Table || f.BaseSchema != target.Schema ||
                   f.BaseCatalog != target.Catalog) {
            return std::nullopt;  // a join: which table a change belongs to is not ours to guess
        }
    }
    if (!found) return std::nullopt;
    // A column shown twice (a self-join, say) leaves open which one a change means.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j)
            if (!fields[i].BaseColumn.empty() && BelongsTo(fields[i], target) &&
                BelongsTo(fields[j], target) && fields[i].BaseColumn == fields[j].BaseColumn)
                return std::nullopt;
    // The quote, whether the catalog names the table, and the database's forms.
    connection.Traits().ApplyTo(target);

    // The primary key, in key order; a key column missing from the result means no key.
    try {
        OdbcStatement stmt = connection.NewStatement();
        stmt.Check(PrimaryKeys(stmt, target.Catalog, target.Schema, target.Table),
                   "SQLPrimaryKeys");
        // By table: a name without its schema may answer for tables of several schemas, whose
        // key is taken only where they all have the same.
        std::map<std::u16string, std::map<int, std::u16string>> keys;
        while (true) {
            const SQLRETURN rc = SQLFetch(stmt.Get());
            if (rc == SQL_NO_DATA) break;
            if (!Succeeded(rc)) stmt.Fail("SQLPrimaryKeys");
            TValue tableCatalog = GetValue(stmt, kPrimaryKeyTableCatalog, ftWideString);
            TValue tableSchema = GetValue(stmt, kPrimaryKeyTableSchema, ftWideString);
            TValue name = GetValue(stmt, kPrimaryKeyColumnName, ftWideString);
            TValue seq = GetValue(stmt, kPrimaryKeySequence, ftInteger);
            if (IsNullValue(name)) continue;
            auto text = [](const TValue& v) {
                return IsNullValue(v) ? std::u16string() : std::get<std::u16string>(v);
            };
            std::map<int, std::u16string>& columns =
                keys[text(tableCatalog) + u'\0' + text(tableSchema)];
            const std::u16string n = DriverName(std::get<std::u16string>(name), stmt.Traits());
            const int number = IsNullValue(seq) ? static_cast<int>(columns.size()) + 1
                                                : static_cast<int>(std::get<int64_t>(seq));
            columns[number] = n;
        }
        std::map<int, std::u16string> columns;
        if (!keys.empty()) columns = keys.begin()->second;
        for (const auto& key : keys)
            if (key.second != columns) columns.clear();
        if (keys.size() != tablesOfName) columns.clear();
        for (const auto& column : columns) {
            const std::u16string& name = column.second;  // clang 14 captures no bindings
            auto it = std::find_if(fields.begin(), fields.end(), [&](const TFieldDef& f) {
                return BelongsTo(f, target) && f.BaseColumn == name;
            });
            if (it == fields.end()) {
                target.KeyFields.clear();
                break;
            }
            target.KeyFields.push_back(static_cast<int>(it - fields.begin()));
        }
    } catch (const EDatabaseError&) {
        // Without the catalog every comparable column locates the row; the one-row check stays.
        base::Warning("finding the table's key", std::current_exception());
        target.KeyFields.clear();
    }

    return target;
}

}  // namespace ado::odbc
