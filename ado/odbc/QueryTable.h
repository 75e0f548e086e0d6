#pragma once

// The table that a query of ours reads, told from the query's own text where the driver reports
// no base table (IBM i Access without extended column information): "select * from" a name, the
// name as the database stores it. Pure functions.

#include <optional>
#include <string>

namespace ado::odbc {

// How the database stores a name written without quotes (SQL_IDENTIFIER_CASE).
enum class NameCase {
    Upper,      // folded to upper case (DB2)
    Lower,      // folded to lower case (PostgreSQL)
    Sensitive,  // as written, compared as written
    Mixed,      // as written, compared without regard to case
};

// One part of a name as stored; anyCase where the database compares it without regard to the
// case of A-Z, so that the catalog's spelling is the one to use.
struct StoredName {
    std::u16string text;
    bool anyCase = false;
    bool operator==(const StoredName&) const = default;
};

// "table", "schema.table" or "catalog.schema.table".
struct QueryTable {
    std::optional<StoredName> catalog;
    std::optional<StoredName> schema;
    StoredName table;
    bool operator==(const QueryTable&) const = default;
};

// The table of "select * from NAME" (nothing in parentheses; blanks and line breaks anywhere
// between), optionally followed by a WHERE, ORDER BY, FETCH, FOR, LIMIT or OFFSET clause that
// holds no other query (no SELECT, UNION, EXCEPT, INTERSECT or MINUS outside quotes). Parts in
// the driver's quote are taken as written, the quote doubled inside; others folded as stored.
// None for anything else, and for an unquoted part outside ASCII where the database folds case,
// since which folding it applies there is not ours to guess.
std::optional<QueryTable> TableOfQuery(const std::u16string& sql, const std::u16string& quote,
                                       NameCase unquoted);

// A name as a catalog function's search pattern: "_", "%" and the escape itself escaped, so that
// the pattern matches that name only. Unchanged where the driver has no escape.
std::u16string SearchPatternOf(const std::u16string& name, const std::u16string& escape);

}  // namespace ado::odbc
