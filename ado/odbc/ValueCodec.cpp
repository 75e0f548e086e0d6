/*
 * Carries values between ODBC's C buffers and the data set, in both directions. BindParam copies a
 * TValue into a ParamBuffer and binds that. For results, CTypeOf and CellWidth tell how a cell is
 * fetched and how wide it is, and DecodeCell turns its bytes into a C++ value for a put object:
 * one appends to a snapshot, the other builds a TValue. GetValue reads a column that is not bound,
 * sending text and bytes through ReadLong. CTypeOf, CellWidth and DecodeCell must agree on a
 * kind's layout, so a change to one needs the others.
 */
#include "ado/odbc/ValueCodec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ado/dataset/Decimal.h"
#include "ado/odbc/DriverText.h"
#include "ado/odbc/SnapshotPut.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

// Column sizes of bound parameters, as ODBC defines them: a double's decimal digits, and the
// characters of "yyyy-mm-dd", "hh:mm:ss" and "yyyy-mm-dd hh:mm:ss" with "." and the digits of
// a fraction of a second (micro- or nanoseconds).
constexpr SQLULEN kDoubleDigits = 15;
constexpr SQLULEN kDateChars = 10;
constexpr SQLULEN kTimeChars = 8;
constexpr SQLULEN kTimestampChars = 19;
constexpr SQLSMALLINT kMicrosecondDigits = 6;
constexpr SQLSMALLINT kNanosecondDigits = 9;

// The fraction's digits of a timestamp: none, micro- or nanoseconds, as few as hold it.
SQLSMALLINT FractionDigits(uint32_t nanoseconds) {
    if (nanoseconds == 0) return 0;
    // 120000000 divides by 1000 and takes 6 digits; 1500 leaves 500 and takes 9.
    return nanoseconds % 1000 == 0 ? kMicrosecondDigits : kNanosecondDigits;
}

// A decimal as bound: the database's own text of a value held rounded (so that it finds the row
// that holds it), else "-12.5", without trailing zeros; *digits receives the decimals written.
std::string ParamDecimalText(const TBcd& v, SQLSMALLINT* digits) {
    // The exact text is used only if it is a plain decimal and the value did not overflow;
    // otherwise the text is made from the scaled value.
    const bool exact = !v.overflow && dataset::IsPlainDecimalText(v.exact);
    std::string text = exact ? v.exact : dataset::DecimalText(v.scaled);
    // In "-12.5" the point is at 3 of 5 characters, so 5 - 3 - 1 = 1 decimal; "100" has no point
    // and gives 0.
    const size_t point = text.find('.');
    *digits = static_cast<SQLSMALLINT>(point == std::string::npos ? 0 : text.size() - point - 1);
    return text;
}

// Copies the bytes out, since a cell inside a row buffer need not be aligned for T, and a cast
// pointer would then be undefined behaviour.
template <class T>
T Load(const char* cell) {
    T v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

// Hands put the value in a cell of the C type of kind, as the C++ type that holds it: bytes as
// std::string_view, text as std::u16string_view.
template <class Put>
void DecodeCell(TFieldType kind, const char* cell, size_t length, char decimalPoint, Put&& put) {
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint:
            // Integer kinds of all widths are fetched as 64-bit, so one load serves them.
            put(static_cast<int64_t>(Load<SQLBIGINT>(cell)));
            return;
        case ftFloat:
            put(Load<double>(cell));
            return;
        case ftBoolean:
            put(*cell != 0);
            return;
        case ftDate: {
            const auto d = Load<SQL_DATE_STRUCT>(cell);
            put(TDate{static_cast<int16_t>(d.year), static_cast<uint8_t>(d.month),
                      static_cast<uint8_t>(d.day)});
            return;
        }
        case ftTime: {
            const auto t = Load<SQL_TIME_STRUCT>(cell);
            put(TTime{static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
                      static_cast<uint8_t>(t.second)});
            return;
        }
        case ftDateTime: {
            const auto t = Load<SQL_TIMESTAMP_STRUCT>(cell);
            put(TTimeStamp{static_cast<int16_t>(t.year), static_cast<uint8_t>(t.month),
                           static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour),
                           static_cast<uint8_t>(t.minute), static_cast<uint8_t>(t.second),
                           static_cast<uint32_t>(t.fraction)});
            return;
        }
        case ftBCD:
            // Decimals arrive as text, written with the driver's own decimal point.
            put(ParseDecimalText(cell, length, decimalPoint));
            return;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            // A view into the cell, not a copy: put has to take the bytes before the buffer is
            // filled again.
            put(std::string_view(cell, length));
            return;
        default:
            // length is in bytes, so 10 bytes make 5 units.
            put(std::u16string_view(reinterpret_cast<const char16_t*>(cell),
                                    length / sizeof(SQLWCHAR)));
            return;
    }
}

// A decoded value as a TValue.
struct ValuePut {
    TValue& out;
    template <class T>
    void operator()(T v) const {
        out = std::move(v);
    }
    // For a view this overload is preferred to the template, so the TValue owns a copy and
    // outlives the cell.
    void operator()(std::string_view v) const { out = TBytes{std::string(v)}; }
    void operator()(std::u16string_view v) const { out = std::u16string(v); }
};

}  // namespace

// The bytes one cell of this kind takes in a bound buffer. Long values may be wider than their
// cell, as the caps below show.
size_t CellWidth(TFieldType kind, const TFieldDef& def) {
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint:
            return sizeof(SQLBIGINT);
        case ftFloat:
            return sizeof(double);
        case ftBoolean:
            return sizeof(SQLCHAR);
        case ftDate:
            return sizeof(SQL_DATE_STRUCT);
        case ftTime:
            return sizeof(SQL_TIME_STRUCT);
        case ftDateTime:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case ftBCD:
            // Leaves room beyond the digits for sign, point and terminator: precision 10 gives 18
            // + 8 = 26 bytes, 31 gives 39, and 100 is held to 80.
            return std::min<size_t>(static_cast<size_t>(std::max(def.Precision, 18)) + 8, 80);
        case ftBytes:
        case ftVarBytes:
        case ftBlob: {
            size_t n = def.Size > 0 ? static_cast<size_t>(def.Size) : kMaxBoundBytes;
            // A blob's cell holds just a short beginning: a declared size of 1000 still gets 256
            // bytes.
            if (kind == ftBlob) n = std::min<size_t>(n, 256);
            return std::max<size_t>(std::min(n, kMaxBoundBytes), 1);
        }
        default: {  // text kinds
            size_t n = def.Size > 0 ? static_cast<size_t>(def.Size) : kMaxBoundChars;
            if (kind == ftMemo || kind == ftWideMemo) n = std::min<size_t>(n, 256);
            n = std::min(n, kMaxBoundChars);
            // One unit more for the terminator the driver writes: a size of 50 takes 51 units, or
            // 102 bytes where a unit is two bytes.
            return (n + 1) * sizeof(SQLWCHAR);
        }
    }
}

SQLSMALLINT CTypeOf(TFieldType kind) {
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint:
            return SQL_C_SBIGINT;
        case ftFloat:
            return SQL_C_DOUBLE;
        case ftBoolean:
            return SQL_C_BIT;
        case ftDate:
            return SQL_C_TYPE_DATE;
        case ftTime:
            return SQL_C_TYPE_TIME;
        case ftDateTime:
            return SQL_C_TYPE_TIMESTAMP;
        case ftBCD:
            // As text, a decimal keeps its digits, which a double could round.
            return SQL_C_CHAR;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return SQL_C_BINARY;
        default:
            return SQL_C_WCHAR;
    }
}

SQLSMALLINT SqlTypeOf(const TFieldDef& def) {
    // The type the driver reported for the column wins. The mapping below serves fields that have
    // none, such as those not read from a result.
    if (def.SqlType != 0) return static_cast<SQLSMALLINT>(def.SqlType);
    switch (def.DataType) {
        case ftSmallint:
        case ftWord:
            return SQL_SMALLINT;
        case ftInteger:
            return SQL_INTEGER;
        case ftLargeint:
            return SQL_BIGINT;
        case ftFloat:
            return SQL_DOUBLE;
        case ftBCD:
            return SQL_NUMERIC;
        case ftDate:
            return SQL_TYPE_DATE;
        case ftTime:
            return SQL_TYPE_TIME;
        case ftDateTime:
            return SQL_TYPE_TIMESTAMP;
        case ftBoolean:
            return SQL_BIT;
        case ftBytes:
        case ftVarBytes:
            return SQL_VARBINARY;
        case ftBlob:
            return SQL_LONGVARBINARY;
        case ftMemo:
        case ftWideMemo:
            return SQL_WLONGVARCHAR;
        default:
            return SQL_WVARCHAR;
    }
}

// The driver keeps the addresses given here and reads them when the statement executes. So b must
// stay in place and unchanged until then, and parameters of one statement cannot share a buffer.
void BindParam(const OdbcStatement& stmt, SQLUSMALLINT number, const TFieldDef& def,
               const TValue& value, ParamBuffer& b) {
    SQLSMALLINT cType = SQL_C_WCHAR;
    // The SQL type follows the field and the C type follows the value; the driver converts between
    // them. An int64_t for an ftBCD field without a type of its own goes from SQL_C_SBIGINT to
    // SQL_NUMERIC.
    const SQLSMALLINT sqlType = SqlTypeOf(def);
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    if (IsNullValue(value)) {
        b.indicator = SQL_NULL_DATA;
        // The indicator alone makes the parameter null, but the type and a size of at least 1 are
        // still described.
        columnSize = def.Size > 0 ? static_cast<SQLULEN>(def.Size) : 1;
        data = b.text.data();
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        b.integer = *i;
        cType = SQL_C_SBIGINT;
        data = &b.integer;
    } else if (const auto* f = std::get_if<double>(&value)) {
        b.real = *f;
        cType = SQL_C_DOUBLE;
        columnSize = kDoubleDigits;
        data = &b.real;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        b.bit = *flag ? 1 : 0;
        cType = SQL_C_BIT;
        columnSize = 1;
        data = &b.bit;
    } else if (const auto* bcd = std::get_if<TBcd>(&value)) {
        b.bytes = ParamDecimalText(*bcd, &digits);
        cType = SQL_C_CHAR;
        // The text counts its sign and point as well: "-123.45" for a precision of 5 needs 7, so
        // the longer of the two is given.
        columnSize =
            std::max<SQLULEN>(static_cast<SQLULEN>(std::max(def.Precision, 1)), b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    } else if (const auto* d = std::get_if<TDate>(&value)) {
        b.date = {d->year, d->month, d->day};
        cType = SQL_C_TYPE_DATE;
        columnSize = kDateChars;
        data = &b.date;
    } else if (const auto* t = std::get_if<TTime>(&value)) {
        b.time = {t->hour, t->minute, t->second};
        cType = SQL_C_TYPE_TIME;
        columnSize = kTimeChars;
        data = &b.time;
    } else if (const auto* s = std::get_if<TTimeStamp>(&value)) {
        b.stamp = {s->year, s->month, s->day, s->hour, s->minute, s->second, s->fraction};
        cType = SQL_C_TYPE_TIMESTAMP;
        digits = FractionDigits(s->fraction);
        // 19 characters without a fraction, 19 + 1 + 6 = 26 with microseconds, 29 with
        // nanoseconds.
        columnSize = kTimestampChars + (digits == 0 ? 0 : 1 + static_cast<SQLULEN>(digits));
        data = &b.stamp;
    } else if (const auto* text = std::get_if<std::u16string>(&value)) {
        b.text = *text;
        // Empty text is bound with column size 1 and indicator 0, which keeps it apart from null.
        columnSize = std::max<SQLULEN>(1, b.text.size());
        data = b.text.data();
        // Lengths are in bytes while the column size is in characters: "abc" gives 6 and 3.
        bufferLength = b.indicator = static_cast<SQLLEN>(b.text.size() * sizeof(char16_t));
    } else if (const auto* bytes = std::get_if<TBytes>(&value)) {
        b.bytes = bytes->data;
        cType = SQL_C_BINARY;
        columnSize = std::max<SQLULEN>(1, b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    }
    stmt.Check(SQLBindParameter(stmt.Get(), number, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                digits, data, bufferLength, &b.indicator),
               "SQLBindParameter");
}

// No indicator is looked at here, so the caller must handle a null cell first. length is in bytes
// and matters for decimals, text and binary data.
void AppendCell(Snapshot& snap, int col, TFieldType kind, const char* cell, size_t length,
                char decimalPoint) {
    DecodeCell(kind, cell, length, decimalPoint, SnapshotPut{snap, col});
}

// Reads a whole value of the current row by calling SQLGetData on the same column until the driver
// has no more, appending piece by piece. out is cleared first and stays empty for a null; isNull
// tells that from an empty value.
template <class Unit>
void ReadLong(const OdbcStatement& stmt, SQLUSMALLINT column, SQLSMALLINT ctype,
              std::basic_string<Unit>& out, bool* isNull) {
    out.clear();
    // Kept between calls: a fresh one per cell (each row's long text, where it is read unbound)
    // cost more than the fetch itself.
    thread_local std::vector<Unit> buffer(8192);
    // The driver ends a text piece with a terminator, so 8192 units carry 8191 of text; binary
    // pieces use them all.
    const size_t terminator = ctype == SQL_C_BINARY ? 0 : 1;
    *isNull = false;
    for (;;) {
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(stmt.Get(), column, ctype, buffer.data(),
                                  static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &ind);
        // The previous piece was the last one; what has been gathered is the value.
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLGetData");
        if (ind == SQL_NULL_DATA) {
            *isNull = true;
            return;
        }
        size_t got = buffer.size() - terminator;
        // ind is what was left before this call, in bytes, not the size of the piece. Text of
        // 10000 units reports 20000 and yields 8191, then reports 3618 and yields the other 1809.
        // With SQL_NO_TOTAL the piece counts as full unless a terminator is looked for below.
        if (ind != SQL_NO_TOTAL && static_cast<size_t>(ind) / sizeof(Unit) < got)
            got = static_cast<size_t>(ind) / sizeof(Unit);
        // A piece with more to come fills the buffer up to its terminator. Where the driver's
        // lengths cannot be trusted, or the driver manager converted a narrow driver's text, it
        // ends at the first terminator written.
        const DriverTraits& traits = stmt.Traits();
        if (rc == SQL_SUCCESS_WITH_INFO && terminator != 0 &&
            (!traits.exactLengths || traits.narrowEntryPoints))
            got = static_cast<size_t>(std::find(buffer.begin(), buffer.end() - 1, Unit{0}) -
                                      buffer.begin());
        out.append(buffer.data(), got);
        // SQL_SUCCESS marks the final piece; SQL_SUCCESS_WITH_INFO goes round for the next.
        if (rc == SQL_SUCCESS) break;
    }
}

// The template's body is in this source file, so the two unit types that other files can link to
// are instantiated here.
template void ReadLong<char16_t>(const OdbcStatement&, SQLUSMALLINT, SQLSMALLINT, std::u16string&,
                                 bool*);
template void ReadLong<char>(const OdbcStatement&, SQLUSMALLINT, SQLSMALLINT, std::string&, bool*);

// Reads one unbound column of the current row; a null comes back as an empty TValue.
TValue GetValue(const OdbcStatement& stmt, SQLUSMALLINT col, TFieldType kind) {
    const SQLSMALLINT ctype = CTypeOf(kind);
    bool isNull = false;
    // Text and bytes in pieces: the driver's reported sizes are no real limit.
    if (ctype == SQL_C_WCHAR) {
        std::u16string text;
        ReadLong(stmt, col, ctype, text, &isNull);
        if (isNull) return {};
        return text;
    }
    if (ctype == SQL_C_BINARY) {
        std::string bytes;
        ReadLong(stmt, col, ctype, bytes, &isNull);
        if (isNull) return {};
        return TBytes{std::move(bytes)};
    }
    // Room for every fixed-width C type, and for the text of a decimal.
    alignas(8) char cell[128] = {};
    const bool decimalText = ctype == SQL_C_CHAR;
    SQLLEN ind = 0;
    // ODBC ignores the buffer length for fixed-width C types; decimal text needs the real one, or
    // the driver could write past the cell.
    stmt.Check(SQLGetData(stmt.Get(), col, ctype, cell, decimalText ? sizeof cell : 0, &ind),
               "SQLGetData");
    // Tested before decoding: a null leaves the cell zeroed, which would pass for the number 0 or
    // false.
    if (ind == SQL_NULL_DATA) return {};
    TValue value;
    // The decimal text ends at its terminator, so its length is measured instead of taken from
    // ind. The fixed-width kinds do not use the length.
    DecodeCell(kind, cell, decimalText ? std::strlen(cell) : sizeof cell,
               stmt.Traits().decimalPoint, ValuePut{value});
    return value;
}

}  // namespace ado::odbc
