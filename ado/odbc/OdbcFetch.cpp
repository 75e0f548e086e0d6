#include "ado/odbc/OdbcFetch.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>

#include "ado/odbc/TimedCall.h"
#include "text/Cp950.h"

namespace ado {

namespace {

std::u16string ColAttrText(const OdbcStatement& stmt, SQLUSMALLINT col, SQLUSMALLINT field) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLColAttributeW(stmt.Get(), col, field, buffer, sizeof buffer, &length, nullptr);
    if (!Succeeded(rc)) return {};
    const size_t n = std::min<size_t>(
        static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR), 511);
    return DriverName(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}

SQLLEN ColAttrNum(const OdbcStatement& stmt, SQLUSMALLINT col, SQLUSMALLINT field,
                  SQLLEN fallback) {
    SQLLEN value = fallback;
    SQLRETURN rc = SQLColAttributeW(stmt.Get(), col, field, nullptr, 0, nullptr, &value);
    return Succeeded(rc) ? value : fallback;
}

// Cells wider than this are bound at this size and read whole with SQLGetData when longer.
constexpr size_t kMaxBoundChars = 1024;
constexpr size_t kMaxBoundBytes = 2048;
constexpr size_t kBufferBudget = 16u << 20;
constexpr SQLULEN kMaxRowset = 1000;

struct BoundColumn {
    SQLUSMALLINT ordinal = 0;  // ODBC column number
    int field = 0;             // snapshot column
    TFieldType kind = ftUnknown;
    SQLSMALLINT ctype = 0;
    bool asText = false;   // a kind read as the driver's text (see TextFetched)
    bool unbound = false;  // read with SQLGetData only
    size_t width = 0;      // bytes per cell
    std::vector<uint64_t> data;
    std::vector<SQLLEN> ind;
    char* Cell(size_t row) { return reinterpret_cast<char*>(data.data()) + row * width; }
};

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
            return std::min<size_t>(static_cast<size_t>(std::max(def.Precision, 18)) + 8, 80);
        case ftBytes:
        case ftVarBytes:
        case ftBlob: {
            size_t n = def.Size > 0 ? static_cast<size_t>(def.Size) : kMaxBoundBytes;
            if (kind == ftBlob) n = std::min<size_t>(n, 256);
            return std::max<size_t>(std::min(n, kMaxBoundBytes), 1);
        }
        default: {  // text kinds
            size_t n = def.Size > 0 ? static_cast<size_t>(def.Size) : kMaxBoundChars;
            if (kind == ftMemo || kind == ftWideMemo) n = std::min<size_t>(n, 256);
            n = std::min(n, kMaxBoundChars);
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
            return SQL_C_CHAR;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return SQL_C_BINARY;
        default:
            return SQL_C_WCHAR;
    }
}

// Kinds whose native form would hide what the database holds, so that they are read as text and
// parsed strictly. SQLite keeps any value in any column (an integer column may hold 1.5 or
// 'abc').
bool TextFetched(TFieldType kind, const std::u16string& dbms) {
    if (IsTextKind(kind) || IsBlobKind(kind)) return false;
    if (dbms.find(u"SQLite") != std::u16string::npos) return true;
    // psqlODBC gives a date 'infinity' as today's date and a timestamp BC without its era;
    // MariaDB's driver gives a zero date ('0000-00-00', '2024-00-00') as null.
    if (dbms.find(u"PostgreSQL") != std::u16string::npos ||
        dbms.find(u"MariaDB") != std::u16string::npos ||
        dbms.find(u"MySQL") != std::u16string::npos)
        return kind == ftDate || kind == ftDateTime;
    return false;
}

constexpr size_t kTextCellChars = 64;

bool IsVariableWidth(SQLSMALLINT ctype) {
    return ctype == SQL_C_WCHAR || ctype == SQL_C_BINARY || ctype == SQL_C_CHAR;
}

// Length in bytes of the terminated text in a cell of width bytes.
size_t TerminatedLength(const char* cell, size_t width, SQLSMALLINT ctype) {
    if (ctype == SQL_C_WCHAR) {
        const auto* units = reinterpret_cast<const char16_t*>(cell);
        size_t n = 0;
        while (n < width / 2 && units[n] != 0) ++n;
        return n * 2;
    }
    return static_cast<size_t>(std::find(cell, cell + width, '\0') - cell);
}

// True when the bound cell holds less than the whole value. exactLengths is false for a driver
// whose lengths of truncated text cannot be trusted (MariaDB's counts its own UTF-8): there a text
// that fills its cell, or all but the half of a surrogate pair, may go on.
bool Truncated(const BoundColumn& c, SQLLEN ind, const char* cell, bool exactLengths) {
    if (!IsVariableWidth(c.ctype) || ind == SQL_NULL_DATA) return false;
    if (ind == SQL_NO_TOTAL) return true;
    const size_t terminator = c.ctype == SQL_C_BINARY ? 0 : c.ctype == SQL_C_WCHAR ? 2 : 1;
    if (static_cast<size_t>(ind) + terminator > c.width) return true;
    if (exactLengths || c.ctype == SQL_C_BINARY) return false;
    const size_t unit = c.ctype == SQL_C_WCHAR ? 2 : 1;
    return TerminatedLength(cell, c.width, c.ctype) + terminator + unit >= c.width;
}

// Reads the whole value of column of the current row with SQLGetData.
template <class Unit>
std::basic_string<Unit> ReadLong(const OdbcStatement& stmt, SQLUSMALLINT column, SQLSMALLINT ctype,
                                 bool* isNull) {
    std::basic_string<Unit> out;
    // Kept between calls: a fresh one per cell (each row's long text on MariaDB) cost more than
    // the fetch itself.
    thread_local std::vector<Unit> buffer(8192);
    const size_t terminator = ctype == SQL_C_BINARY ? 0 : 1;
    *isNull = false;
    for (;;) {
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(stmt.Get(), column, ctype, buffer.data(),
                                  static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &ind);
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLGetData");
        if (ind == SQL_NULL_DATA) {
            *isNull = true;
            return out;
        }
        size_t got = buffer.size() - terminator;
        if (ind != SQL_NO_TOTAL && static_cast<size_t>(ind) / sizeof(Unit) < got)
            got = static_cast<size_t>(ind) / sizeof(Unit);
        // A piece with more to come fills the buffer up to its terminator, whatever length the
        // driver gives (MariaDB's is not the length of what it wrote).
        if (rc == SQL_SUCCESS_WITH_INFO && terminator != 0)
            got = static_cast<size_t>(std::find(buffer.begin(), buffer.end() - 1, Unit{0}) -
                                      buffer.begin());
        out.append(buffer.data(), got);
        if (rc == SQL_SUCCESS) break;
    }
    return out;
}

bool IsMariaDbDriver(const OdbcConnection& connection) {
    std::u16string driver;
    try {
        driver = connection.InfoString(SQL_DRIVER_NAME);
    } catch (const EDatabaseError&) {
    }
    return driver.find(u"maodbc") != std::u16string::npos;
}

// Whether SQLGetData reads the row that SQLSetPos positioned on within a block. MariaDB's driver
// claims SQL_GD_BLOCK but always reads the rowset's first row.
bool BlockGetDataWorks(const OdbcConnection& connection) {
    return (connection.InfoUInt(SQL_GETDATA_EXTENSIONS) & SQL_GD_BLOCK) != 0 &&
           !IsMariaDbDriver(connection);
}

[[noreturn]] void FailTimedOut(const OdbcStatement& stmt) {
    EDatabaseError driver = DiagnosticError(SQL_HANDLE_STMT, stmt.Get(), "", stmt.SecretsToScrub());
    throw EDatabaseError(std::string("Query timeout expired: ") + driver.what(), "HYT00");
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
    for (int i = 1;; ++i) {
        std::u16string candidate = base + u"_" + text::Utf8ToUtf16(std::to_string(i));
        if (!isTaken(candidate)) return candidate;
    }
}

std::u16string DriverName(std::u16string name) {
    const size_t end = name.find(u'\0');
    if (end != std::u16string::npos) name.resize(end);
    bool bytes = true, multibyte = false;
    for (char16_t c : name) {
        bytes = bytes && c < 0x100;
        multibyte = multibyte || c >= 0x80;
    }
    if (!bytes || !multibyte) return name;
    std::string utf8(name.begin(), name.end());
    const std::u16string decoded = text::Utf8ToUtf16(utf8);
    return decoded.find(u'\uFFFD') == std::u16string::npos ? decoded : name;
}

TBcd ParseDecimalText(const char* s, size_t n) {
    // The driver's own text, kept where the fixed point cannot stand for the value.
    size_t from = 0, to = n;
    while (from < to && s[from] == ' ') ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\0')) --to;
    const std::string exact(s + from, to - from);
    size_t i = from;
    bool negative = false;
    if (i < to && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Digits without the point; pointPos digits stand before the point.
    std::string digits;
    int pointPos = -1;
    bool anyDigit = false;
    for (; i < to; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!(digits.empty() && c == '0' && pointPos < 0)) digits += c;
        } else if (pointPos < 0 && (c == '.' || c == ',' || (c & 0x80) != 0)) {
            // psqlODBC puts the first byte of the C library's decimal point (LC_NUMERIC) in
            // place of the ".": a comma, or a lead byte of a separator outside ASCII.
            pointPos = static_cast<int>(digits.size());
            while (i + 1 < n && (s[i + 1] & 0x80) != 0) ++i;
        } else {
            break;
        }
    }
    // "NaN", "Infinity": no number that the fixed point could hold.
    if (!anyDigit) return TBcd{0, true, exact};
    if (pointPos < 0) pointPos = static_cast<int>(digits.size());
    if (i < to && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < to && (s[i] == '-' || s[i] == '+')) expNeg = s[i++] == '-';
        long exp = 0;
        for (; i < to && s[i] >= '0' && s[i] <= '9'; ++i)
            exp = std::min(exp * 10 + (s[i] - '0'), 100000L);
        pointPos += static_cast<int>(expNeg ? -exp : exp);
    }
    // Anything else left means a text this reading does not know: never a guessed value.
    while (i < n && (s[i] == ' ' || s[i] == '\0')) ++i;
    if (i != n) return TBcd{0, true};
    // Value = 0.digits * 10^pointPos; scaled = round(value * 10^4).
    const int keep = pointPos + 4;  // digits that make up the scaled integer
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t scaled = 0;
    for (int k = 0; k < keep; ++k) {
        const int d = k >= 0 && k < static_cast<int>(digits.size())
                          ? digits[static_cast<size_t>(k)] - '0'
                          : 0;
        if (scaled > (kLimit - static_cast<uint64_t>(d)) / 10) return TBcd{0, true, exact};
        scaled = scaled * 10 + static_cast<uint64_t>(d);
    }
    // Digits the fixed point drops: the value is then held rounded, beside its exact text.
    bool rounded = false;
    for (int k = std::max(keep, 0); k < static_cast<int>(digits.size()); ++k)
        rounded = rounded || digits[static_cast<size_t>(k)] != '0';
    if (keep >= 0 && keep < static_cast<int>(digits.size()) &&
        digits[static_cast<size_t>(keep)] >= '5') {
        if (scaled == kLimit) return TBcd{0, true, exact};
        ++scaled;
    }
    const int64_t v = static_cast<int64_t>(scaled);
    return TBcd{negative ? -v : v, false, rounded ? exact : std::string()};
}

namespace {

bool Digits(std::u16string_view t, size_t from, size_t count, int* value) {
    if (from + count > t.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
        v = v * 10 + (t[i] - u'0');
    }
    *value = v;
    return true;
}

bool IsoDate(std::u16string_view t, TDate* d) {
    int y = 0, m = 0, day = 0;
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-' || !Digits(t, 0, 4, &y) ||
        !Digits(t, 5, 2, &m) || !Digits(t, 8, 2, &day))
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || m < 1 || m > 12 || day < 1 || day > days[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    *d = TDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(day)};
    return true;
}

bool IsoTime(std::u16string_view t, TTime* out) {
    int h = 0, m = 0, sec = 0;
    if (t.size() < 8 || t[2] != u':' || t[5] != u':' || !Digits(t, 0, 2, &h) ||
        !Digits(t, 3, 2, &m) || !Digits(t, 6, 2, &sec) || h > 23 || m > 59 || sec > 59)
        return false;
    *out = TTime{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec)};
    return true;
}

// -?digits[.digits][e[+-]digits]
bool IsNumberText(std::u16string_view t, bool allowFraction) {
    size_t i = 0;
    if (i < t.size() && t[i] == u'-') ++i;
    const size_t start = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
    if (i == start) return false;
    if (!allowFraction) return i == t.size();
    if (i < t.size() && t[i] == u'.') {
        const size_t f = ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        if (i == f) return false;
    }
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
        const size_t e = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        if (i == e) return false;
    }
    return i == t.size();
}

std::string Narrow(std::u16string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t) out += static_cast<char>(c);
    return out;
}

}  // namespace

TValue ParseDriverText(TFieldType kind, std::u16string_view t) {
    const TValue raw{std::u16string(t)};
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint: {
            // Exactly the integer's own text: no sign but '-', no leading zeros.
            if (!IsNumberText(t, false) || (t.size() > 1 && t[t[0] == u'-' ? 1 : 0] == u'0'))
                return raw;
            const std::string n = Narrow(t);
            int64_t v = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (ec != std::errc() || end != n.data() + n.size()) return raw;
            return v;
        }
        case ftFloat: {
            if (!IsNumberText(t, true)) return raw;
            const std::string n = Narrow(t);
            double v = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (ec != std::errc() || end != n.data() + n.size()) return raw;
            return v;
        }
        case ftBCD: {
            if (!IsNumberText(t, true)) return raw;
            const std::string n = Narrow(t);
            return ParseDecimalText(n.data(), n.size());
        }
        case ftBoolean:
            if (t == u"0") return false;
            if (t == u"1") return true;
            return raw;
        case ftDate: {
            TDate d;
            if (t.size() != 10 || !IsoDate(t, &d)) return raw;
            return d;
        }
        case ftTime: {
            TTime tm;
            if (t.size() != 8 || !IsoTime(t, &tm)) return raw;
            return tm;
        }
        case ftDateTime: {
            TDate d;
            TTime tm;
            if (t.size() < 19 || t[10] != u' ' || !IsoDate(t.substr(0, 10), &d) ||
                !IsoTime(t.substr(11, 8), &tm))
                return raw;
            uint32_t fraction = 0;
            if (t.size() > 19) {
                // ".f" to ".fffffffff", no trailing zeros beyond the first digit's need.
                if (t[19] != u'.' || t.size() == 20 || t.size() > 29) return raw;
                uint32_t scale = 100000000;
                for (size_t i = 20; i < t.size(); ++i, scale /= 10) {
                    if (t[i] < u'0' || t[i] > u'9') return raw;
                    fraction += static_cast<uint32_t>(t[i] - u'0') * scale;
                }
            }
            return TTimeStamp{d.year, d.month, d.day, tm.hour, tm.minute, tm.second, fraction};
        }
        default:
            return raw;
    }
}

FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds, const StatementBinder& bind) {
    OdbcStatement stmt = connection.NewStatement();
    if (timeoutSeconds > 0)
        SQLSetStmtAttr(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    const bool blockGetData = BlockGetDataWorks(connection);
    const bool exactLengths = !IsMariaDbDriver(connection);

    std::u16string dbms;
    try {
        dbms = connection.InfoString(SQL_DBMS_NAME);
    } catch (const EDatabaseError&) {
    }
    if (bind) bind(stmt);

    // The execution and the first fetch (where some drivers run the statement) are cancelled
    // at the time-out, with a little grace so that a driver that honours it reports it itself.
    const Deadline deadline = std::chrono::steady_clock::now() +
                              std::chrono::seconds(timeoutSeconds) + std::chrono::milliseconds(250);
    bool cancelled = false;
    auto timed = [&](const std::function<void()>& call) {
        if (timeoutSeconds <= 0) {
            call();
            return;
        }
        if (!CallCancellingAt(deadline, call, [&] { SQLCancel(stmt.Get()); })) cancelled = true;
    };

    SQLRETURN rc = SQL_ERROR;
    timed([&] { rc = ExecDirect(stmt, sql); });
    if (!Succeeded(rc) && rc != SQL_NO_DATA) {
        if (cancelled) FailTimedOut(stmt);
        stmt.Fail("");
    }
    SQLSMALLINT columnCount = 0;
    rc = SQLNumResultCols(stmt.Get(), &columnCount);
    // A cancel that came just after the statement ended closes its cursor instead.
    if ((!Succeeded(rc) || columnCount <= 0) && cancelled) FailTimedOut(stmt);
    stmt.Check(rc, "SQLNumResultCols");
    if (columnCount <= 0)
        throw EDatabaseError("The statement did not return a result set.", "07005");

    FetchedResult result;
    std::vector<BoundColumn> bound;
    for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(columnCount); ++col) {
        SQLWCHAR nameBuf[256] = {};
        SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        stmt.Check(SQLDescribeColW(stmt.Get(), col, nameBuf, 256, &nameLen, &sqlType, &size,
                                   &digits, &nullable),
                   "SQLDescribeCol");
        std::u16string name = DriverName(std::u16string(
            reinterpret_cast<const char16_t*>(nameBuf),
            std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLen, 0)), 255)));
        if (nameLen > 255) name = ColAttrText(stmt, col, SQL_DESC_NAME);
        const bool isUnsigned = ColAttrNum(stmt, col, SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE;
        const TFieldType kind = FieldKindOf(sqlType, isUnsigned);
        if (kind == ftUnknown) continue;

        TFieldDef def;
        def.Name = UniqueFieldName(name, col, result.defs);
        def.DataType = kind;
        def.SqlType = sqlType;
        const int clampedSize = static_cast<int>(
            std::min<SQLULEN>(size, static_cast<SQLULEN>(std::numeric_limits<int>::max())));
        if (IsTextKind(kind) || IsBlobKind(kind)) def.Size = clampedSize;
        if (kind == ftBCD) {
            def.Precision = clampedSize;
            def.Scale = digits;
        } else if (kind == ftFloat) {
            def.Precision = clampedSize;
        } else if (kind == ftTime) {
            def.Scale = digits;  // fractions of a second, which a time value does not keep
        }
        if (kind == ftGuid && def.Size == 0) def.Size = 36;
        // psqlODBC reports an unbounded varchar, and one longer than its MaxVarcharSize, as 255.
        if (IsTextKind(kind) && def.Size == 255 && dbms.find(u"PostgreSQL") != std::u16string::npos)
            def.SizeIsLimit = false;
        def.Required = nullable == SQL_NO_NULLS;
        def.ReadOnly = ColAttrNum(stmt, col, SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN) ==
                       SQL_ATTR_READONLY;
        def.AutoIncrement =
            ColAttrNum(stmt, col, SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
        def.BaseCatalog = ColAttrText(stmt, col, SQL_DESC_CATALOG_NAME);
        def.BaseSchema = ColAttrText(stmt, col, SQL_DESC_SCHEMA_NAME);
        def.BaseTable = ColAttrText(stmt, col, SQL_DESC_BASE_TABLE_NAME);
        def.BaseColumn = ColAttrText(stmt, col, SQL_DESC_BASE_COLUMN_NAME);

        BoundColumn b;
        b.ordinal = col;
        b.field = static_cast<int>(result.defs.size());
        b.kind = kind;
        // A 64-bit unsigned integer may not fit the signed one: as its text, parsed strictly.
        b.asText = TextFetched(kind, dbms) || (sqlType == SQL_BIGINT && isUnsigned);
        b.ctype = b.asText ? SQL_C_WCHAR : CTypeOf(kind);
        b.width = b.asText ? (kTextCellChars + 1) * sizeof(SQLWCHAR) : CellWidth(kind, def);
        // MariaDB's driver reads past its own buffer when it cuts wide text to a bound cell: its
        // text is bound with room for every character as a surrogate pair, or not at all.
        if (!exactLengths && b.ctype == SQL_C_WCHAR && !b.asText) {
            if (def.Size > 0 && static_cast<size_t>(def.Size) <= kMaxBoundChars &&
                !IsBlobKind(kind))
                b.width = (2 * static_cast<size_t>(def.Size) + 1) * sizeof(SQLWCHAR);
            else
                b.unbound = true;
        }
        bound.push_back(std::move(b));
        result.defs.push_back(std::move(def));
    }

    std::vector<TFieldType> kinds;
    for (const auto& d : result.defs) kinds.push_back(d.DataType);
    result.snapshot = std::make_unique<TSnapshot>(kinds);
    TSnapshot& snap = *result.snapshot;

    // Rowset: as many rows as fit the buffer budget. Without SQLGetData on a block cursor a
    // truncated cell can only be re-read one row at a time, so such drivers fetch row by row
    // when a cell could be truncated.
    size_t rowBytes = 0;
    bool mayTruncate = false;
    bool anyUnbound = false;
    for (const auto& b : bound) {
        rowBytes += b.width + sizeof(SQLLEN);
        mayTruncate = mayTruncate || IsVariableWidth(b.ctype);
        anyUnbound = anyUnbound || b.unbound;
    }
    SQLULEN rowset =
        std::clamp<SQLULEN>(kBufferBudget / std::max<size_t>(rowBytes, 1), 1, kMaxRowset);
    if ((mayTruncate && !blockGetData) || anyUnbound) rowset = 1;

    for (auto& b : bound) {
        if (b.unbound) continue;
        b.data.assign((b.width * rowset + 7) / 8, 0);
        b.ind.assign(rowset, 0);
        stmt.Check(SQLBindCol(stmt.Get(), b.ordinal, b.ctype, b.data.data(),
                              static_cast<SQLLEN>(b.width), b.ind.data()),
                   "SQLBindCol");
    }
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(rowset);
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (rowset > 1)
        stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(rowset), 0),
                   "SQLSetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
    stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0),
               "SQLSetStmtAttr(SQL_ATTR_ROWS_FETCHED_PTR)");
    stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_STATUS_PTR, status.data(), 0),
               "SQLSetStmtAttr(SQL_ATTR_ROW_STATUS_PTR)");

    std::u16string longText;
    std::string longBytes;
    bool first = true;
    for (;;) {
        if (first) {
            timed([&] { rc = SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0); });
            first = false;
            if (!Succeeded(rc) && rc != SQL_NO_DATA && cancelled) FailTimedOut(stmt);
        } else {
            rc = SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0);
        }
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLFetch");
        const size_t rows = static_cast<size_t>(fetched);
        for (size_t r = 0; r < rows; ++r)
            if (status[r] == SQL_ROW_ERROR) stmt.Fail("SQLFetch");

        for (auto& b : bound) {
            const int col = b.field;
            for (size_t r = 0; r < rows; ++r) {
                if (status[r] == SQL_ROW_NOROW) continue;
                if (b.unbound) {  // one row per fetch
                    bool isNull = false;
                    longText = ReadLong<char16_t>(stmt, b.ordinal, SQL_C_WCHAR, &isNull);
                    if (isNull)
                        snap.AppendNull(col);
                    else
                        snap.AppendText(col, longText.data(), longText.size());
                    continue;
                }
                const SQLLEN ind = b.ind[r];
                if (ind == SQL_NULL_DATA) {
                    snap.AppendNull(col);
                    continue;
                }
                const char* cell = b.Cell(r);
                if (b.asText && !Truncated(b, ind, cell, exactLengths)) {
                    snap.AppendValue(
                        col, ParseDriverText(b.kind, std::u16string_view(
                                                         reinterpret_cast<const char16_t*>(cell),
                                                         static_cast<size_t>(ind) / 2)));
                    continue;
                }
                if (Truncated(b, ind, cell, exactLengths)) {
                    if (rowset > 1)
                        stmt.Check(SQLSetPos(stmt.Get(), static_cast<SQLSETPOSIROW>(r + 1),
                                             SQL_POSITION, SQL_LOCK_NO_CHANGE),
                                   "SQLSetPos");
                    bool isNull = false;
                    if (b.ctype == SQL_C_WCHAR) {
                        longText = ReadLong<char16_t>(stmt, b.ordinal, SQL_C_WCHAR, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else if (b.asText)
                            snap.AppendValue(col, ParseDriverText(b.kind, longText));
                        else
                            snap.AppendText(col, longText.data(), longText.size());
                    } else if (b.ctype == SQL_C_BINARY) {
                        longBytes = ReadLong<char>(stmt, b.ordinal, SQL_C_BINARY, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else
                            snap.AppendBytes(col, longBytes.data(), longBytes.size());
                    } else {
                        longBytes = ReadLong<char>(stmt, b.ordinal, SQL_C_CHAR, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else
                            snap.AppendBcd(col,
                                           ParseDecimalText(longBytes.data(), longBytes.size()));
                    }
                    continue;
                }
                switch (b.kind) {
                    case ftSmallint:
                    case ftWord:
                    case ftInteger:
                    case ftLargeint: {
                        SQLBIGINT v;
                        std::memcpy(&v, cell, sizeof v);
                        snap.AppendInt(col, v);
                        break;
                    }
                    case ftFloat: {
                        double v;
                        std::memcpy(&v, cell, sizeof v);
                        snap.AppendFloat(col, v);
                        break;
                    }
                    case ftBoolean:
                        snap.AppendBool(col, *cell != 0);
                        break;
                    case ftDate: {
                        SQL_DATE_STRUCT d;
                        std::memcpy(&d, cell, sizeof d);
                        snap.AppendDate(
                            col, TDate{static_cast<int16_t>(d.year), static_cast<uint8_t>(d.month),
                                       static_cast<uint8_t>(d.day)});
                        break;
                    }
                    case ftTime: {
                        SQL_TIME_STRUCT t;
                        std::memcpy(&t, cell, sizeof t);
                        snap.AppendTime(
                            col, TTime{static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
                                       static_cast<uint8_t>(t.second)});
                        break;
                    }
                    case ftDateTime: {
                        SQL_TIMESTAMP_STRUCT t;
                        std::memcpy(&t, cell, sizeof t);
                        snap.AppendTimeStamp(
                            col, TTimeStamp{
                                     static_cast<int16_t>(t.year), static_cast<uint8_t>(t.month),
                                     static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour),
                                     static_cast<uint8_t>(t.minute), static_cast<uint8_t>(t.second),
                                     static_cast<uint32_t>(t.fraction)});
                        break;
                    }
                    case ftBCD:
                        snap.AppendBcd(col, ParseDecimalText(cell, static_cast<size_t>(ind)));
                        break;
                    case ftBytes:
                    case ftVarBytes:
                    case ftBlob:
                        snap.AppendBytes(col, cell, static_cast<size_t>(ind));
                        break;
                    default:
                        snap.AppendText(col, reinterpret_cast<const char16_t*>(cell),
                                        static_cast<size_t>(ind) / sizeof(SQLWCHAR));
                        break;
                }
            }
        }
        for (size_t r = 0; r < rows; ++r)
            if (status[r] != SQL_ROW_NOROW) snap.EndRow();
    }
    return result;
}

}  // namespace ado
