#include "ado/odbc/OdbcFetch.h"

#include <algorithm>

#include "ado/odbc/TimedStatement.h"
#include "ado/odbc/ValueCodec.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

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

// Kinds read as the driver's text and parsed strictly, where their native form would hide what
// the database holds.
bool TextFetched(TFieldType kind, const DriverTraits& traits) {
    if (IsTextKind(kind) || IsBlobKind(kind)) return false;
    switch (traits.textRead) {
        case TextRead::AllButText:
            return true;
        case TextRead::DatesAndTimes:
            return kind == ftDate || kind == ftDateTime;
        case TextRead::None:
            break;
    }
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
// whose lengths of truncated text cannot be trusted: there a text that fills its cell, or all but
// the half of a surrogate pair, may go on.
bool Truncated(const BoundColumn& c, SQLLEN ind, const char* cell, bool exactLengths) {
    if (!IsVariableWidth(c.ctype) || ind == SQL_NULL_DATA) return false;
    if (ind == SQL_NO_TOTAL) return true;
    const size_t terminator = c.ctype == SQL_C_BINARY ? 0 : c.ctype == SQL_C_WCHAR ? 2 : 1;
    if (static_cast<size_t>(ind) + terminator > c.width) return true;
    if (exactLengths || c.ctype == SQL_C_BINARY) return false;
    const size_t unit = c.ctype == SQL_C_WCHAR ? 2 : 1;
    return TerminatedLength(cell, c.width, c.ctype) + terminator + unit >= c.width;
}

}  // namespace

FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds, const StatementBinder& bind) {
    OdbcStatement stmt = connection.NewStatement();
    // The execution and the first fetch (where some drivers run the statement) are bounded; the
    // rest of the fetch is not.
    StatementTimer timer(stmt, timeoutSeconds);
    const DriverTraits& traits = connection.Traits();
    const bool blockGetData = traits.blockGetData;
    const bool exactLengths = traits.exactLengths;
    const char point = traits.decimalPoint;
    if (bind) bind(stmt);

    SQLRETURN rc = timer.Run([&] { return ExecDirect(stmt, sql); });
    timer.Check(rc, "");
    SQLSMALLINT columnCount = 0;
    rc = SQLNumResultCols(stmt.Get(), &columnCount);
    // A cancel that came just after the statement ended closes its cursor instead.
    if ((!Succeeded(rc) || columnCount <= 0) && timer.Cancelled()) FailTimedOut(stmt);
    stmt.Check(rc, "SQLNumResultCols");
    if (columnCount <= 0)
        throw EDatabaseError("The statement did not return a result set.", "07005");

    FetchedResult result;
    std::vector<BoundColumn> bound;
    for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(columnCount); ++col) {
        TFieldDef def;
        bool isUnsigned = false;
        if (!ReadResultColumn(stmt, col, result.defs, &def, &isUnsigned)) continue;
        const TFieldType kind = def.DataType;
        const SQLSMALLINT sqlType = static_cast<SQLSMALLINT>(def.SqlType);

        BoundColumn b;
        b.ordinal = col;
        b.field = static_cast<int>(result.defs.size());
        b.kind = kind;
        // A 64-bit unsigned integer may not fit the signed one: as its text, parsed strictly.
        b.asText = TextFetched(kind, traits) || (sqlType == SQL_BIGINT && isUnsigned);
        b.ctype = b.asText ? SQL_C_WCHAR : CTypeOf(kind);
        b.width = b.asText ? (kTextCellChars + 1) * sizeof(SQLWCHAR) : CellWidth(kind, def);
        // A driver that reads past its own buffer when it cuts wide text to a bound cell: its
        // text is bound with room for every character as a surrogate pair, or not at all.
        if (!traits.cutsWideCellsSafely && b.ctype == SQL_C_WCHAR && !b.asText) {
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
            rc = timer.Run([&] { return SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0); });
            first = false;
            if (!Succeeded(rc) && rc != SQL_NO_DATA && timer.Cancelled()) FailTimedOut(stmt);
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
                        AppendCell(snap, col, b.kind,
                                   reinterpret_cast<const char*>(longText.data()),
                                   longText.size() * sizeof(char16_t), point);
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
                            AppendCell(snap, col, b.kind,
                                       reinterpret_cast<const char*>(longText.data()),
                                       longText.size() * sizeof(char16_t), point);
                    } else {
                        longBytes = ReadLong<char>(stmt, b.ordinal, b.ctype, &isNull);
                        if (isNull)
                            snap.AppendNull(col);
                        else
                            AppendCell(snap, col, b.kind, longBytes.data(), longBytes.size(),
                                       point);
                    }
                    continue;
                }
                AppendCell(snap, col, b.kind, cell, static_cast<size_t>(ind), point);
            }
        }
        for (size_t r = 0; r < rows; ++r)
            if (status[r] != SQL_ROW_NOROW) snap.EndRow();
    }
    return result;
}

}  // namespace ado::odbc
