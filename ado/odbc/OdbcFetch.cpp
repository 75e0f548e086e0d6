#include "ado/odbc/OdbcFetch.h"

#include <algorithm>
#include <variant>

#include "ado/odbc/FetchColumns.h"
#include "ado/odbc/TimedStatement.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

constexpr size_t kBufferBudget = 16u << 20;
constexpr SQLULEN kMaxRowset = 1000;
// A row count beyond this is not believed.
constexpr SQLLEN kMaxReservedRows = 100'000'000;

// The columns of the result that a kind holds, each planned; their fields into defs.
std::vector<ColumnPlan> PlanColumns(const OdbcStatement& stmt, SQLSMALLINT columnCount,
                                    std::vector<TFieldDef>* defs) {
    std::vector<ColumnPlan> plans;
    for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(columnCount); ++col) {
        TFieldDef def;
        bool isUnsigned = false;
        if (!ReadResultColumn(stmt, col, *defs, &def, &isUnsigned)) continue;
        plans.push_back(
            PlanColumn(col, static_cast<int>(defs->size()), def, isUnsigned, stmt.Traits()));
        defs->push_back(std::move(def));
    }
    return plans;
}

// Rows per fetch: as many as fit the buffer budget. Without SQLGetData on a block cursor a cut
// cell can only be read again one row at a time, so such drivers fetch row by row when a cell
// could be cut, unless the cursor scrolls back to fetch that row alone; so does a column read
// with SQLGetData only.
SQLULEN ChooseRowset(const std::vector<ColumnPlan>& plans, const DriverTraits& traits,
                     bool scrolls) {
    size_t rowBytes = 0;
    bool mayTruncate = false, anyUnbound = false;
    for (const ColumnPlan& p : plans) {
        rowBytes += p.width + sizeof(SQLLEN);
        mayTruncate = mayTruncate || p.mode != CellMode::Native;
        anyUnbound = anyUnbound || p.mode == CellMode::Unbound;
    }
    if ((mayTruncate && !traits.blockGetData && !scrolls) || anyUnbound) return 1;
    return std::clamp<SQLULEN>(kBufferBudget / std::max<size_t>(rowBytes, 1), 1, kMaxRowset);
}

// Sets the statement up for block fetches of rowset rows into fetched and status.
void SetRowset(const OdbcStatement& stmt, SQLULEN rowset, SQLULEN* fetched,
               std::vector<SQLUSMALLINT>* status) {
    status->assign(rowset, 0);
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (rowset > 1)
        stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(rowset), 0),
                   "SQLSetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
    stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROWS_FETCHED_PTR, fetched, 0),
               "SQLSetStmtAttr(SQL_ATTR_ROWS_FETCHED_PTR)");
    stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_STATUS_PTR, status->data(), 0),
               "SQLSetStmtAttr(SQL_ATTR_ROW_STATUS_PTR)");
}

// Asks for a static cursor, which fetches a row by its absolute position; whether it was given.
bool UseStaticCursor(const OdbcStatement& stmt) {
    if (!Succeeded(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_CURSOR_TYPE,
                                  reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0)))
        return false;
    SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
    return Succeeded(SQLGetStmtAttr(stmt.Get(), SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr)) &&
           type == SQL_CURSOR_STATIC;
}

// Appends a fetched rowset to the snapshot, a column at a time.
void AppendRowset(std::vector<FetchColumn>& columns, const FetchedRows& rows) {
    for (size_t r = 0; r < rows.count; ++r)
        if (rows.status[r] == SQL_ROW_ERROR) rows.stmt.Fail("SQLFetch");
    for (FetchColumn& column : columns) std::visit([&](auto& c) { c.Append(rows); }, column);
    for (size_t r = 0; r < rows.count; ++r)
        if (!rows.Skipped(r)) rows.snap.EndRow();
}

}  // namespace

FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds, const StatementBinder& bind) {
    OdbcStatement stmt = connection.NewStatement();
    const DriverTraits& traits = connection.Traits();
    const bool scrolls = traits.scrollsToReread && UseStaticCursor(stmt);
    // The execution and the first fetch (where some drivers run the statement) are bounded; the
    // rest of the fetch is not.
    StatementTimer timer(stmt, timeoutSeconds);
    if (bind) bind(stmt);

    StatementDays days;
    days.Set(0);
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
    const std::vector<ColumnPlan> plans = PlanColumns(stmt, columnCount, &result.defs);
    std::vector<TFieldType> kinds;
    for (const auto& d : result.defs) kinds.push_back(d.DataType);
    result.snapshot = std::make_unique<Snapshot>(kinds);
    // A driver that holds the whole result knows its rows: room for them at once, without the
    // copies and the slack of growing.
    SQLLEN knownRows = 0;
    if (Succeeded(SQLRowCount(stmt.Get(), &knownRows)) && knownRows > 0 &&
        knownRows <= kMaxReservedRows)
        result.snapshot->Reserve(static_cast<int>(knownRows));

    const SQLULEN rowset = ChooseRowset(plans, traits, scrolls);
    std::vector<FetchColumn> columns;
    columns.reserve(plans.size());
    for (const ColumnPlan& p : plans) columns.push_back(BindColumn(stmt, p, rowset));
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
    SetRowset(stmt, rowset, &fetched, &status);

    rc = timer.Run([&] { return SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0); });
    if (!Succeeded(rc) && rc != SQL_NO_DATA && timer.Cancelled()) FailTimedOut(stmt);
    bool block = rowset > 1;
    SQLLEN first = 1;  // the rowset's first row, counted from 1
    for (; rc != SQL_NO_DATA; rc = SQLFetchScroll(stmt.Get(), SQL_FETCH_NEXT, 0)) {
        if (!Succeeded(rc)) stmt.Fail("SQLFetch");
        days.Set(1);
        if (block && !traits.blockGetData &&
            AnyCellNeedsItsOwnRow(columns, {stmt, *result.snapshot, status,
                                            static_cast<size_t>(fetched), true, days})) {
            // Its cells are read again where SQLGetData reads them: this rowset and the rest
            // row by row, from this rowset's first row.
            stmt.Check(SQLSetStmtAttr(stmt.Get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0),
                       "SQLSetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
            block = false;
            rc = SQLFetchScroll(stmt.Get(), SQL_FETCH_ABSOLUTE, first);
            if (!Succeeded(rc)) stmt.Fail("SQLFetchScroll");
        }
        AppendRowset(columns,
                     {stmt, *result.snapshot, status, static_cast<size_t>(fetched), block, days});
        first += static_cast<SQLLEN>(fetched);
    }
    return result;
}

}  // namespace ado::odbc
