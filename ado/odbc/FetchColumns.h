#pragma once

// The columns of a result as the fetch reads them: how each is bound, planned from its field and
// the driver's traits, and one small type for each way of taking its cells into a snapshot.

#include <cstddef>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Snapshot.h"
#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// How the cells of a column reach the snapshot.
enum class CellMode {
    Native,    // a fixed-width C type, bound, taken as it is
    Variable,  // text, bytes or a decimal's text, bound; read whole with SQLGetData when cut
    Text,      // a kind read as the driver's text (DriverTraits::textRead), parsed strictly
    // A fixed-width C type, bound; a value that may stand for one the type cannot hold
    // (TextRead::DatesAndTimesWhere...) read again as text.
    Checked,
    Unbound,  // read with SQLGetData only, one row per fetch
    // Wide text bound as narrow text, taken where it is ASCII (which the character sets that
    // clients connect with all read alike); a cell cut or holding another byte read again whole
    // as wide text on its own row (DriverTraits::asciiNarrowText, scrollsToReread).
    Ascii,
};

struct ColumnPlan {
    SQLUSMALLINT ordinal = 0;  // ODBC column number
    int field = 0;             // snapshot column
    TFieldType kind = ftUnknown;
    CellMode mode = CellMode::Native;
    SQLSMALLINT ctype = 0;
    size_t width = 0;  // bytes per bound cell
};

// The plan of a column of kind with def, its integers unsigned where isUnsigned.
ColumnPlan PlanColumn(SQLUSMALLINT ordinal, int field, const TFieldDef& def, bool isUnsigned,
                      const DriverTraits& traits);

// Local month and day of the days a statement may have run on: the days whose dates psqlODBC
// gives for what a date cannot hold. Set(0) before the statement runs, Set(1) at each rowset.
struct StatementDays {
    int month[2] = {};
    int day[2] = {};
    std::time_t second[2] = {-1, -1};  // when each was last set
    void Set(int i);
    bool Holds(int m, int d) const {
        return (m == month[0] && d == day[0]) || (m == month[1] && d == day[1]);
    }
};

// What a fetched rowset is appended with.
struct FetchedRows {
    const OdbcStatement& stmt;
    ado::dataset::Snapshot& snap;
    const std::vector<SQLUSMALLINT>& status;  // per row of the rowset
    size_t count;                             // rows fetched
    bool block;  // more than one row per fetch: a cut cell is positioned on before it is read
    const StatementDays& days;

    bool Skipped(size_t row) const { return status[row] == SQL_ROW_NOROW; }
};

// A bound column's cells and indicators for a rowset.
class BoundCells {
  public:
    BoundCells(const OdbcStatement& stmt, const ColumnPlan& plan, size_t rowset);
    const char* Cell(size_t row) const {
        return reinterpret_cast<const char*>(data_.data()) + row * width_;
    }
    SQLLEN Indicator(size_t row) const { return ind_[row]; }
    // Whether the cell of row holds less than the whole value. Asked of every cell: the common
    // answers inline.
    bool Truncated(size_t row, const DriverTraits& traits) const {
        const SQLLEN ind = ind_[row];
        if (!variable_ || ind == SQL_NULL_DATA) return false;
        if (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) + terminator_ > width_) return true;
        return !traits.exactLengths && ctype_ != SQL_C_BINARY && FillsCell(row);
    }

  private:
    // Whether the text in the cell of row fills it, or all but the half of a surrogate pair.
    bool FillsCell(size_t row) const;

    SQLSMALLINT ctype_;
    bool variable_;
    size_t terminator_;  // bytes of the terminator the driver writes after a cell's text
    size_t width_;
    std::vector<uint64_t> data_;
    std::vector<SQLLEN> ind_;
};

// A bound column, its plan and its cells.
class BoundColumn {
  public:
    BoundColumn(const OdbcStatement& stmt, const ColumnPlan& plan, size_t rowset)
        : plan_(plan), cells_(stmt, plan, rowset) {}
    // Whether the cell of row must be read again with SQLGetData (for a driver that reads only a
    // rowset's first row, DriverTraits::blockGetData): here, where it was cut.
    bool NeedsItsOwnRow(const FetchedRows& rows, size_t row) const {
        return cells_.Truncated(row, rows.stmt.Traits());
    }

  protected:
    // For each row fetched: a null appended, whole(cell, length) for a cell that holds its whole
    // value, cut(row) for one that was cut.
    template <class Whole, class Cut>
    void EachCell(const FetchedRows& rows, Whole&& whole, Cut&& cut) const {
        const DriverTraits& traits = rows.stmt.Traits();
        for (size_t r = 0; r < rows.count; ++r) {
            if (rows.Skipped(r)) continue;
            const SQLLEN ind = cells_.Indicator(r);
            if (ind == SQL_NULL_DATA)
                rows.snap.AppendNull(plan_.field);
            else if (cells_.Truncated(r, traits))
                cut(r);
            else
                whole(cells_.Cell(r), static_cast<size_t>(ind));
        }
    }

    ColumnPlan plan_;
    BoundCells cells_;
};

// Each kind of column, Append taking a rowset's cells into the snapshot.
class NativeColumn : public BoundColumn {
  public:
    using BoundColumn::BoundColumn;
    void Append(const FetchedRows& rows) const;
};

class CheckedColumn : public BoundColumn {
  public:
    using BoundColumn::BoundColumn;
    void Append(const FetchedRows& rows);
    bool NeedsItsOwnRow(const FetchedRows& rows, size_t row) const;

  private:
    std::string text_;
};

class VariableColumn : public BoundColumn {
  public:
    using BoundColumn::BoundColumn;
    void Append(const FetchedRows& rows);

  private:
    std::u16string longText_;
    std::string longBytes_;
};

class TextColumn : public BoundColumn {
  public:
    using BoundColumn::BoundColumn;
    void Append(const FetchedRows& rows);

  private:
    std::string longText_;
};

class AsciiColumn : public BoundColumn {
  public:
    using BoundColumn::BoundColumn;
    void Append(const FetchedRows& rows);
    bool NeedsItsOwnRow(const FetchedRows& rows, size_t row) const;

  private:
    std::u16string text_;
};

class UnboundColumn {
  public:
    explicit UnboundColumn(const ColumnPlan& plan) : plan_(plan) {}
    void Append(const FetchedRows& rows);
    bool NeedsItsOwnRow(const FetchedRows&, size_t) const { return true; }

  private:
    ColumnPlan plan_;
    std::u16string longText_;
};

using FetchColumn = std::variant<NativeColumn, CheckedColumn, VariableColumn, TextColumn,
                                 AsciiColumn, UnboundColumn>;

// Whether any cell of rows must be read again on its own row.
bool AnyCellNeedsItsOwnRow(const std::vector<FetchColumn>& columns, const FetchedRows& rows);

// The column of plan, bound on stmt for rowset rows where its mode binds.
FetchColumn BindColumn(const OdbcStatement& stmt, const ColumnPlan& plan, size_t rowset);

}  // namespace ado::odbc
