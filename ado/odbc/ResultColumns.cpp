/*
 * Turns the driver's description of one result column into a field. ReadResultColumn asks
 * SQLDescribeColW for the name, type, size and digits, maps the type to a field kind, gives up on
 * a column without one, and fills in the rest from column attributes. A driver's name is cleaned
 * by DriverName before UniqueFieldName sets it apart from the fields already taken. So the caller
 * has to add a finished field to that list before reading the next column.
 */
#include "ado/odbc/ResultColumns.h"

#include <algorithm>
#include <limits>

#include "text/Cp950.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

// A text attribute of a column. A driver that refuses it yields an empty string, not an error.
std::u16string ColAttrText(const OdbcStatement& stmt, SQLUSMALLINT col, SQLUSMALLINT field) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    // SQLColAttributeW counts the buffer and the returned length in bytes, where SQLDescribeColW
    // counts characters.
    SQLRETURN rc =
        SQLColAttributeW(stmt.Get(), col, field, buffer, sizeof buffer, &length, nullptr);
    if (!Succeeded(rc)) return {};
    // The driver returns the full length even when it cut the text: 14 bytes give 7 units, but
    // 2000 bytes give 1000, held to the 511 that fit before the terminator.
    const size_t n = std::min<size_t>(
        static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR), 511);
    return DriverName(std::u16string(reinterpret_cast<const char16_t*>(buffer), n), stmt.Traits());
}

SQLLEN ColAttrNum(const OdbcStatement& stmt, SQLUSMALLINT col, SQLUSMALLINT field,
                  SQLLEN fallback) {
    // Starting from fallback also covers a driver that reports success without writing a value.
    SQLLEN value = fallback;
    SQLRETURN rc = SQLColAttributeW(stmt.Get(), col, field, nullptr, 0, nullptr, &value);
    return Succeeded(rc) ? value : fallback;
}

}  // namespace

TFieldType FieldKindOf(SQLSMALLINT sqlType, bool isUnsigned) {
    switch (sqlType) {
        case SQL_CHAR:
            return ftFixedChar;
        case SQL_VARCHAR:
            return ftString;
        case SQL_WCHAR:
            return ftFixedWideChar;
        case SQL_WVARCHAR:
            return ftWideString;
        case SQL_LONGVARCHAR:
            return ftMemo;
        case SQL_WLONGVARCHAR:
            return ftMemo;  // long text, wide or not, is one kind
        case SQL_TINYINT:
            return isUnsigned ? ftWord : ftSmallint;
        case SQL_SMALLINT:
            return isUnsigned ? ftWord : ftSmallint;
        case SQL_INTEGER:
            // An unsigned 32-bit value reaches 4294967295, beyond a signed 32-bit integer, so it
            // takes the 64-bit kind.
            return isUnsigned ? ftLargeint : ftInteger;
        case SQL_BIGINT:
            return ftLargeint;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return ftFloat;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return ftBCD;
        // Date and time types come under their ODBC 3 code or the older ODBC 2 one, depending on
        // the driver and environment.
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return ftDate;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return ftTime;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return ftDateTime;
        case SQL_BIT:
            return ftBoolean;
        case SQL_BINARY:
            return ftBytes;
        case SQL_VARBINARY:
            return ftVarBytes;
        case SQL_LONGVARBINARY:
            return ftBlob;
        case SQL_GUID:
            return ftGuid;
        default:
            return ftUnknown;
    }
}

std::u16string UniqueFieldName(const std::u16string& name, int ordinal,
                               const std::vector<TFieldDef>& taken) {
    auto isTaken = [&](const std::u16string& n) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const TFieldDef& d) { return SameFieldName(d.Name, n); });
    };
    std::u16string base = name;
    if (base.empty()) base = text::Utf8ToUtf16("COLUMN" + std::to_string(ordinal));
    if (!isTaken(base)) return base;
    // With "ID" and "ID_1" taken, another "id" becomes "id_2". The generated "COLUMN3" is checked
    // the same way. The loop ends because taken is finite.
    for (int i = 1;; ++i) {
        std::u16string candidate = base + u"_" + text::Utf8ToUtf16(std::to_string(i));
        if (!isTaken(candidate)) return candidate;
    }
}

std::u16string DriverName(std::u16string name, const DriverTraits& traits) {
    const size_t end = name.find(u'\0');
    if (end != std::u16string::npos) name.resize(end);
    if (!traits.narrowEntryPoints) return name;
    bool bytes = true, multibyte = false;
    for (char16_t c : name) {
        bytes = bytes && c < 0x100;
        multibyte = multibyte || c >= 0x80;
    }
    // A unit above 0xFF cannot be a widened byte, and a pure ASCII name reads the same either way.
    if (!bytes || !multibyte) return name;
    std::string utf8(name.begin(), name.end());
    const std::u16string decoded = text::Utf8ToUtf16(utf8);
    // The units C3 A9 become the single letter U+00E9. A replacement character in the result is
    // taken to mean that the bytes were not UTF-8, and the name stays as it came.
    return decoded.find(u'\uFFFD') == std::u16string::npos ? decoded : name;
}

bool ReadResultColumn(const OdbcStatement& stmt, SQLUSMALLINT col,
                      const std::vector<TFieldDef>& taken, TFieldDef* out, bool* isUnsignedOut) {
    SQLWCHAR nameBuf[256] = {};
    SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLULEN size = 0;
    stmt.Check(SQLDescribeColW(stmt.Get(), col, nameBuf, 256, &nameLen, &sqlType, &size, &digits,
                               &nullable),
               "SQLDescribeCol");
    std::u16string name = DriverName(
        std::u16string(
            reinterpret_cast<const char16_t*>(nameBuf),
            std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLen, 0)), 255)),
        stmt.Traits());
    // nameLen is the full length, so above 255 the name was cut; the attribute call has room for
    // 511 units.
    if (nameLen > 255) name = ColAttrText(stmt, col, SQL_DESC_NAME);
    const bool isUnsigned = ColAttrNum(stmt, col, SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE;
    const TFieldType kind = FieldKindOf(sqlType, isUnsigned);
    // Nothing has been written to the output parameters yet, so they keep their values when false
    // is returned.
    if (kind == ftUnknown) return false;

    TFieldDef def;
    def.Name = UniqueFieldName(name, col, taken);
    def.DataType = kind;
    def.SqlType = sqlType;
    // The driver's size may exceed an int: 4294967295 becomes 2147483647 instead of turning
    // negative.
    const int clampedSize = static_cast<int>(
        std::min<SQLULEN>(size, static_cast<SQLULEN>(std::numeric_limits<int>::max())));
    if (IsTextKind(kind) || IsBlobKind(kind)) def.Size = clampedSize;
    if (kind == ftBCD) {
        // For a decimal the size is its count of digits: DECIMAL(10,2) gives Precision 10 and
        // Scale 2.
        def.Precision = clampedSize;
        def.Scale = digits;
    } else if (kind == ftFloat) {
        def.Precision = clampedSize;
    } else if (kind == ftTime) {
        def.Scale = digits;  // fractions of a second, which a time value does not keep
    }
    if (kind == ftGuid && def.Size == 0) def.Size = 36;
    const int unlimited = stmt.Traits().unlimitedTextSize;
    // Some drivers report a fixed number for text without a limit; a size equal to it must not be
    // enforced as a maximum. Zero means the driver has no such number.
    if (IsTextKind(kind) && unlimited != 0 && def.Size == unlimited) def.SizeIsLimit = false;
    def.Required = nullable == SQL_NO_NULLS;
    // Read-only needs a definite answer; an unknown or failed attribute leaves the field writable.
    def.ReadOnly =
        ColAttrNum(stmt, col, SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN) == SQL_ATTR_READONLY;
    def.AutoIncrement = ColAttrNum(stmt, col, SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
    def.BaseCatalog = ColAttrText(stmt, col, SQL_DESC_CATALOG_NAME);
    def.BaseSchema = ColAttrText(stmt, col, SQL_DESC_SCHEMA_NAME);
    def.BaseTable = ColAttrText(stmt, col, SQL_DESC_BASE_TABLE_NAME);
    def.BaseColumn = ColAttrText(stmt, col, SQL_DESC_BASE_COLUMN_NAME);
    *out = std::move(def);
    *isUnsignedOut = isUnsigned;
    return true;
}

}  // namespace ado::odbc
