#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

// The pieces of statement text in which databases differ, put in place as given: the dialect
// of the connected database fills them. Empty means the database has no such form.
struct StatementForms {
    // Ends the SELECT that reads a row again before a change, locking it; empty: no lock.
    std::u16string LockClause;
    // Follows the table's name in an insert that names no column; empty: such a row cannot be
    // inserted.
    std::u16string EmptyInsert;
    // Follows an insert, before the table's columns, to return the row as stored.
    std::u16string ReturningClause;
    // Finds the row that the session inserted last, after WHERE.
    std::u16string InsertedRowPredicate;
};

// The table that a row change is written to, as the driver's metadata gives it.
struct WriteTarget {
    std::u16string Schema;  // empty where the driver reports none
    std::u16string Table;
    // Fields (indices into the result's fields) of the table's primary key, in key order; empty
    // where the table has none.
    std::vector<int> KeyFields;
    // The driver's identifier quote character; empty where it quotes none.
    std::u16string Quote;
    // False where a date or time may not be what the database holds, so that they never find a
    // row.
    bool CompareDateTimes = true;
    StatementForms Forms = {};
    // Whether the driver's row count of an UPDATE counts the rows found (rather than only the
    // rows whose values changed).
    bool RowCountMatches = true;
    // Named before the table where the database has catalogs and no schemas: a table of another
    // catalog than the current one; empty elsewhere.
    std::u16string Catalog = {};
    // Whether an UPDATE or DELETE that the key does not locate counts the rows it would reach
    // and changes none unless that is one: for writes that no rollback can undo, where two equal
    // rows must not both take a change meant for one.
    bool CountsRowsReached = false;
};

// One "?" of a statement: the value bound to it and the field whose kind it is bound with.
struct StatementParam {
    int Field = -1;
    TValue Value;
};

struct SqlStatement {
    std::u16string Sql;  // empty: nothing to write
    std::vector<StatementParam> Params;
};

// Values only ever reach the statement as bound parameters; identifiers are quoted. Fields whose
// base table is not the target's (expressions, other tables) take no part.

// Whether a field is a column of the target's table.
bool BelongsTo(const TFieldDef& def, const WriteTarget& target);
// Whether a value of a field can find its row by "= ?": a column compared exactly by the
// database, and a value held exactly (not a decimal overflow, not text the kind cannot hold).
bool Locates(const TFieldDef& def, const TValue& value, const WriteTarget& target);
// Whether "= ?" on the key columns finds exactly the row of these values.
bool KeyLocates(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                const std::vector<TValue>& values);
// Whether every column of a statement's result is surely the table column of the same name:
// "select * from" a table with nothing in parentheses after it (no subquery, no function), so that
// no alias can give a column another column's name.
bool SelectsWholeRows(const std::u16string& sql);
// Where the text after "from" begins in such a statement; none for any other.
std::optional<size_t> WholeRowsSource(const std::u16string& sql);
// A quoted identifier: the quote character around it, an inner one doubled.
std::u16string QuoteIdentifier(const std::u16string& name, const std::u16string& quote);

// Whether the row read again is locked (where the target's database can).
enum class RowLock { None, ForChange };

// The row of these values read again, in the write's transaction: SELECT every column of the
// table shown in the result, WHERE the key columns, or without a key (or with a key value not
// held exactly) every column that locates; with RowLock::ForChange ended by the target's lock
// clause. Throws EDatabaseError when no column can locate the row.
SqlStatement BuildLocateStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original, RowLock lock);
// SET: the changed columns. WHERE: as BuildLocateStatement, and with a key also the original
// values of the changed columns that locate; without the key and with CountsRowsReached also
// "AND (SELECT COUNT(*) FROM table WHERE the same) = 1". Throws EDatabaseError when no column can
// locate the row.
SqlStatement BuildUpdateStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original,
                                  const std::vector<TValue>& values,
                                  const std::vector<bool>& changed);
// WHERE: the key columns and every other comparable column, so that a row changed meanwhile by
// another client is not deleted; the count as in BuildUpdateStatement.
SqlStatement BuildDeleteStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original);
// The changed columns that hold a value; auto-increment and read-only columns are left to the
// database. With none, the row gets the defaults (the target's empty-insert form; throws
// EDatabaseError where it has none). With a returning clause the statement returns the row as
// stored.
SqlStatement BuildInsertStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& values,
                                  const std::vector<bool>& changed);
// Reads the table's columns of one row back by its key (values: the row's values by field).
// Empty where the target has no key or a key value is null or not held exactly.
SqlStatement BuildSelectRowStatement(const WriteTarget& target,
                                     const std::vector<TFieldDef>& fields,
                                     const std::vector<TValue>& values);
// Reads back the row that the session inserted last, by the target's inserted-row predicate;
// empty where it has none.
SqlStatement BuildSelectInsertedStatement(const WriteTarget& target,
                                          const std::vector<TFieldDef>& fields);

}  // namespace ado::dataset
