#pragma once

// Field values to and from ODBC buffers, the one set of conversions for fetching and for
// writing: the C and SQL type a field kind travels in, a value bound as a parameter, and a
// bound cell or SQLGetData buffer read back as the value.

#include <cstddef>
#include <string>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Snapshot.h"
#include "ado/dataset/Value.h"
#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// Cells wider than this are bound at this size and read whole with SQLGetData when longer.
constexpr size_t kMaxBoundChars = 1024;
constexpr size_t kMaxBoundBytes = 2048;

// The C type a value of kind is fetched in: integers as 64 bits, decimals as their text (exact,
// and every driver converts it), text as UTF-16.
SQLSMALLINT CTypeOf(TFieldType kind);
// Bytes of a bound cell for a column of kind.
size_t CellWidth(TFieldType kind, const TFieldDef& def);
// The SQL type a value of a field is bound as: the column's own where the driver gave it.
SQLSMALLINT SqlTypeOf(const TFieldDef& def);

// Storage for the value of one parameter while its statement runs.
struct ParamBuffer {
    std::u16string text;
    std::string bytes;
    int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN indicator = 0;
};

// Binds value as input parameter number of stmt, as the SQL type of def; b holds the value.
void BindParam(const OdbcStatement& stmt, SQLUSMALLINT number, const TFieldDef& def,
               const TValue& value, ParamBuffer& b);

// Appends the value in a cell of the C type of kind, length bytes as the driver reported them
// (neither null nor truncated), to column col of snap; a decimal's text has decimalPoint.
void AppendCell(ado::dataset::Snapshot& snap, int col, TFieldType kind, const char* cell,
                size_t length, char decimalPoint);

// Reads the whole value of column of the current row with SQLGetData, in pieces, into out (its
// room kept from cell to cell); *isNull tells a null. Unit is char16_t for SQL_C_WCHAR, char for
// SQL_C_CHAR and SQL_C_BINARY.
template <class Unit>
void ReadLong(const OdbcStatement& stmt, SQLUSMALLINT column, SQLSMALLINT ctype,
              std::basic_string<Unit>& out, bool* isNull);

// Reads column col of the current row with SQLGetData as a value of kind; text and bytes whole.
TValue GetValue(const OdbcStatement& stmt, SQLUSMALLINT col, TFieldType kind);

}  // namespace ado::odbc
