#include "ado/odbc/OdbcFetch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "ado/odbc/TimedCall.h"
#include "ado/odbc/ValueCodec.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

constexpr size_t kBufferBudget = 16u << 20;
constexpr SQLULEN kMaxRowset = 1000;
// A row count beyond this is not believed.
constexpr SQLLEN kMaxReservedRows = 100'000'000;

struct BoundColumn {
    SQLUSMALLINT ordinal = 0;  // ODBC column number
    int field = 0;             // snapshot column
    TFieldType kind = ftUnknown;
    SQLSMALLINT ctype = 0;
    bool asText = false;   // a kind read as the driver's text (see FormOf)
    bool recheck = false;  // native, its values that may stand for another read again as text
    bool unbound = false;  // read with SQLGetData only
    size_t width = 0;      // bytes per cell
    std::vector<uint64_t> data;
    std::vector<SQLLEN> ind;
    char* Cell(size_t row) { return reinterpret_cast<char*>(data.data()) + row * width; }
};

// ---- What each database's driver hides in the native form of a kind. The only branches on a
// database's name in the fetch; they belong with the driver's traits. ----

enum class ReadForm {
    Native,
    Text,  // read as the driver's text and parsed strictly
    // Native, and read again as text where the value may stand for one the form cannot hold
    // (see MayStandForAnother).
    NativeChecked,
};

// SQLite keeps any value in any column (an integer column may hold 1.5 or 'abc'). MariaDB's
// driver gives a zero date ('0000-00-00', '2024-00-00') as null. psqlODBC gives what a date or
// timestamp cannot hold (infinity, a year past 9999, a year BC) as a date of the day of the
// statement, as 9999-12-31 23:59:59 or with a year not after 0; its text of a date costs it a
// formatting of its own per cell, which the native form does without.
ReadForm FormOf(TFieldType kind, const std::u16string& dbms) {
    if (IsTextKind(kind) || IsBlobKind(kind)) return ReadForm::Native;
    if (dbms.find(u"SQLite") != std::u16string::npos) return ReadForm::Text;
    const bool date = kind == ftDate || kind == ftDateTime;
    if (dbms.find(u"PostgreSQL") != std::u16string::npos)
        return date ? ReadForm::NativeChecked : ReadForm::Native;
    if (dbms.find(u"MariaDB") != std::u16string::npos ||
        dbms.find(u"MySQL") != std::u16string::npos)
        return date ? ReadForm::Text : ReadForm::Native;
    return ReadForm::Native;
}

// Local month and day of the days the statement may have run on (psqlODBC's "today").
struct StatementDays {
    int month[2] = {};
    int day[2] = {};
    void Set(int i) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        month[i] = local.tm_mon + 1;
        day[i] = local.tm_mday;
    }
    bool Holds(int m, int d) const {
        return (m == month[0] && d == day[0]) || (m == month[1] && d == day[1]);
    }
};

// Whether psqlODBC's native date or timestamp in cell may stand for a value it cannot hold.
bool MayStandForAnother(TFieldType kind, const char* cell, const StatementDays& days) {
    if (kind == ftDate) {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, cell, sizeof d);
        return d.year <= 0 || days.Holds(d.month, d.day);
    }
    SQL_TIMESTAMP_STRUCT t;
    std::memcpy(&t, cell, sizeof t);
    return t.year <= 0 || days.Holds(t.month, t.day) ||
           (t.year == 9999 && t.month == 12 && t.day == 31 && t.hour == 23 && t.minute == 59 &&
            t.second == 59 && t.fraction == 0);
}

// ---- end of the databases' ways ----

// Such kinds are read as narrow text: ASCII for what the native form would give (dates, numbers),
// UTF-8 beyond it (a text SQLite keeps in a number column), and half the bytes of wide cells that
// the driver would have to widen.
constexpr size_t kTextCellBytes = 64;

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

    StatementDays days;
    days.Set(0);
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
        TFieldDef def;
        bool isUnsigned = false;
        if (!ReadResultColumn(stmt, col, dbms, result.defs, &def, &isUnsigned)) continue;
        const TFieldType kind = def.DataType;
        const SQLSMALLINT sqlType = static_cast<SQLSMALLINT>(def.SqlType);

        BoundColumn b;
        b.ordinal = col;
        b.field = static_cast<int>(result.defs.size());
        b.kind = kind;
        // A 64-bit unsigned integer may not fit the signed one: as its text, parsed strictly.
        const ReadForm form = FormOf(kind, dbms);
        b.asText = form == ReadForm::Text || (sqlType == SQL_BIGINT && isUnsigned) ||
                   (form == ReadForm::NativeChecked && !blockGetData);
        b.recheck = form == ReadForm::NativeChecked && !b.asText;
        b.ctype = b.asText ? SQL_C_CHAR : CTypeOf(kind);
        b.width = b.asText ? kTextCellBytes + 1 : CellWidth(kind, def);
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
    result.snapshot = std::make_unique<Snapshot>(kinds);
    Snapshot& snap = *result.snapshot;
    // A driver that holds the whole result knows its rows: room for them at once, without the
    // copies and the slack of growing.
    SQLLEN knownRows = 0;
    if (Succeeded(SQLRowCount(stmt.Get(), &knownRows)) && knownRows > 0 &&
        knownRows <= kMaxReservedRows)
        snap.Reserve(static_cast<int>(knownRows));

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
        days.Set(1);
        // Before SQLGetData on row r of the rowset.
        auto position = [&](size_t r) {
            if (rowset > 1)
                stmt.Check(SQLSetPos(stmt.Get(), static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION,
                                     SQL_LOCK_NO_CHANGE),
                           "SQLSetPos");
        };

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
                        AppendCell(snap, col, b.kind,
                                   reinterpret_cast<const char*>(longText.data()),
                                   longText.size() * sizeof(char16_t));
                    continue;
                }
                const SQLLEN ind = b.ind[r];
                if (ind == SQL_NULL_DATA) {
                    snap.AppendNull(col);
                    continue;
                }
                const char* cell = b.Cell(r);
                if (b.recheck && MayStandForAnother(b.kind, cell, days)) {
                    position(r);
                    bool isNull = false;
                    longBytes = ReadLong<char>(stmt, b.ordinal, SQL_C_CHAR, &isNull);
                    if (isNull)
                        snap.AppendNull(col);
                    else
                        snap.AppendValue(col, ParseDriverText(b.kind, longBytes));
                    continue;
                }
                if (b.asText && !Truncated(b, ind, cell, exactLengths)) {
                    snap.AppendValue(
                        col,
                        ParseDriverText(b.kind, std::string_view(cell, static_cast<size_t>(ind))));
                    continue;
                }
                if (Truncated(b, ind, cell, exactLengths)) {
                    position(r);
                    bool isNull = false;
                    if (b.ctype == SQL_C_WCHAR) {
                        longText = ReadLong<char16_t>(stmt, b.ordinal, SQL_C_WCHAR, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else
                            AppendCell(snap, col, b.kind,
                                       reinterpret_cast<const char*>(longText.data()),
                                       longText.size() * sizeof(char16_t));
                    } else {
                        longBytes = ReadLong<char>(stmt, b.ordinal, b.ctype, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else if (b.asText)
                            snap.AppendValue(col, ParseDriverText(b.kind, longBytes));
                        else
                            AppendCell(snap, col, b.kind, longBytes.data(), longBytes.size());
                    }
                    continue;
                }
                AppendCell(snap, col, b.kind, cell, static_cast<size_t>(ind));
            }
        }
        for (size_t r = 0; r < rows; ++r)
            if (status[r] != SQL_ROW_NOROW) snap.EndRow();
    }
    return result;
}

}  // namespace ado::odbc
