#pragma once

// Runs a statement and takes its whole result into a snapshot with block fetches.

#include <memory>
#include <string>
#include <vector>

#include "ado/Field.h"
#include "ado/Odbc.h"
#include "ado/Snapshot.h"

namespace ado {

struct FetchedResult {
    std::vector<TFieldDef> defs;
    std::unique_ptr<TSnapshot> snapshot;
};

// The field kind of an ODBC SQL type; ftUnknown where none fits (such columns get no field).
TFieldType FieldKindOf(SQLSMALLINT sqlType, bool isUnsigned);

// "COLUMN%d" for an unnamed column (1-based ordinal), "%s_%d" for a name already taken
// (case-insensitive), counting from 1 until free.
std::u16string UniqueFieldName(const std::u16string& name, int ordinal,
                               const std::vector<TFieldDef>& taken);

// Decimal text ("-12.50", "1.5E+3") as fixed point with four decimals, rounded half away from
// zero; overflow when it does not fit or is no number ("NaN").
TBcd ParseDecimalText(const char* text, size_t length);

// Runs sql as a text command on connection. timeoutSeconds > 0 limits the execution and the
// first fetch (the driver's query time-out, and a cancel for drivers that ignore it); the rest
// of the fetch has no limit. Throws EDatabaseError when the statement fails, times out or
// yields no result set.
FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds);

}  // namespace ado
