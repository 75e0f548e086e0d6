#pragma once

// The columns of a result as fields: their kinds, names and base-table columns as the driver
// reports them.

#include <string>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// The field kind of an ODBC SQL type; ftUnknown where none fits (such columns get no field).
TFieldType FieldKindOf(SQLSMALLINT sqlType, bool isUnsigned);

// "COLUMN%d" for an unnamed column (1-based ordinal), "%s_%d" for a name already taken
// (case-insensitive), counting from 1 until free.
std::u16string UniqueFieldName(const std::u16string& name, int ordinal,
                               const std::vector<TFieldDef>& taken);

// A name as the driver reports it, cut at the first NUL (a driver may count NULs into the length
// of names outside ASCII); from a driver with narrow entry points only, a name whose units are
// all bytes that form UTF-8 is decoded as that UTF-8 (it comes widened byte by byte).
std::u16string DriverName(std::u16string name, const DriverTraits& traits);

// The field of column col of the result of stmt, named apart from the fields taken, and in
// *isUnsigned whether its integers are unsigned; false for a column that no kind holds.
bool ReadResultColumn(const OdbcStatement& stmt, SQLUSMALLINT col,
                      const std::vector<TFieldDef>& taken, TFieldDef* def, bool* isUnsigned);

}  // namespace ado::odbc
