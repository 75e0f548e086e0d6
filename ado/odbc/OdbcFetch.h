#pragma once

// Runs a statement and takes its whole result into a snapshot with block fetches.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/odbc/Odbc.h"
#include "ado/dataset/Snapshot.h"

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

// A name as the driver reports it, cut at the first NUL (sqliteodbc counts NULs into the length
// of names outside ASCII); a name whose units are all bytes that form UTF-8 is decoded as that
// UTF-8 (sqliteodbc widens it byte by byte on a connection made through the narrow call).
std::u16string DriverName(std::u16string name);

// The value of a kind in the text a driver gives for it, read strictly (ISO dates and times,
// plain numbers). Text that is not exactly a value of the kind comes back as text.
TValue ParseDriverText(TFieldType kind, std::u16string_view text);

// Binds a statement's parameters before it runs; the bound buffers must outlive the fetch.
using StatementBinder = std::function<void(const OdbcStatement&)>;

// Runs sql as a text command on connection, its parameters bound by bind. timeoutSeconds > 0
// limits the execution and the first fetch (the driver's query time-out, and a cancel for
// drivers that ignore it); the rest of the fetch has no limit. Throws EDatabaseError when the
// statement fails, times out or yields no result set.
FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds, const StatementBinder& bind = {});

}  // namespace ado
