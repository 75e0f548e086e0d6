#include "ado/odbc/FetchColumns.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "ado/odbc/DriverText.h"
#include "ado/odbc/ValueCodec.h"
#include "text/Ascii.h"

using namespace ado::dataset;

namespace ado::odbc {

namespace {

// Bytes of the cell of a kind read as text: room for any date, time or number's text. The text
// is narrow: ASCII where the native form would do (dates, numbers), UTF-8 beyond it (a text that
// SQLite keeps in a number column), and no widening of every cell by the driver.
constexpr size_t kTextCellBytes = 64;

// Bytes of the narrow cell of a text too long to bind as wide text where the driver cuts wide
// cells unsafely (CellMode::Ascii on a static cursor): a longer text is read again. Other narrow
// cells of wide text have as many bytes as the column has characters.
// Wider cells cost more: the driver clears them on each fetch, and their blocks take room in the
// heap that the next open lays its result around.
constexpr size_t kAsciiCellBytes = 255;

// How a kind is read where its native form would hide what the database holds: as the driver's
// text, or natively with the values that may stand for another read again as text; Native
// otherwise.
CellMode TextMode(TFieldType kind, const DriverTraits& traits) {
    if (IsTextKind(kind) || IsBlobKind(kind)) return CellMode::Native;
    const bool dateKind = kind == ftDate || kind == ftDateTime;
    switch (traits.textRead) {
        case TextRead::AllButText:
            return CellMode::Text;
        case TextRead::DatesAndTimes:
            return dateKind ? CellMode::Text : CellMode::Native;
        case TextRead::DatesAndTimesWhereHidden:
        case TextRead::DatesAndTimesWhereNullOrZero:
            // A value is read again on its own row (ChooseRowset: one a fetch where the driver
            // reads no other row of a block).
            return dateKind ? CellMode::Checked : CellMode::Native;
        case TextRead::None:
            break;
    }
    return CellMode::Native;
}

// Whether a native date or timestamp in cell may stand for a value it cannot hold, as the
// traits' textRead describes: for DatesAndTimesWhereHidden a year not after 0, a date of the
// statement's day (or its month and day with another year), the last second of 9999; for
// DatesAndTimesWhereNullOrZero a month or day 0 (a null is read again by the caller).
bool MayStandForAnother(TFieldType kind, const char* cell, TextRead textRead,
                        const StatementDays& days) {
    SQL_TIMESTAMP_STRUCT t{};
    if (kind == ftDate) {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, cell, sizeof d);
        t.year = d.year;
        t.month = d.month;
        t.day = d.day;
    } else {
        std::memcpy(&t, cell, sizeof t);
    }
    if (textRead == TextRead::DatesAndTimesWhereNullOrZero) return t.month == 0 || t.day == 0;
    return t.year <= 0 || days.Holds(t.month, t.day) ||
           (kind == ftDateTime && t.year == 9999 && t.month == 12 && t.day == 31 && t.hour == 23 &&
            t.minute == 59 && t.second == 59 && t.fraction == 0);
}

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

// Reads the whole value of the column in row with SQLGetData into out, positioned on the row
// first within a block.
template <class Unit>
void Reread(const FetchedRows& rows, size_t row, const ColumnPlan& plan, SQLSMALLINT ctype,
            std::basic_string<Unit>& out, bool* isNull) {
    if (rows.block)
        rows.stmt.Check(SQLSetPos(rows.stmt.Get(), static_cast<SQLSETPOSIROW>(row + 1),
                                  SQL_POSITION, SQL_LOCK_NO_CHANGE),
                        "SQLSetPos");
    ReadLong(rows.stmt, plan.ordinal, ctype, out, isNull);
}

void AppendText(const FetchedRows& rows, const ColumnPlan& plan, const std::u16string& text) {
    AppendCell(rows.snap, plan.field, plan.kind, reinterpret_cast<const char*>(text.data()),
               text.size() * sizeof(char16_t), rows.stmt.Traits().decimalPoint);
}

}  // namespace

void StatementDays::Set(int i) {
    const std::time_t now = std::time(nullptr);
    // The day changes only with the second: one conversion a second, not one a fetch (a driver
    // fetched row by row would convert the time a million times).
    if (now == second[i]) return;
    second[i] = now;
    std::tm local{};
    localtime_r(&now, &local);
    month[i] = local.tm_mon + 1;
    day[i] = local.tm_mday;
}

ColumnPlan PlanColumn(SQLUSMALLINT ordinal, int field, const TFieldDef& def, bool isUnsigned,
                      const DriverTraits& traits) {
    ColumnPlan p;
    p.ordinal = ordinal;
    p.field = field;
    p.kind = def.DataType;
    CellMode textMode = TextMode(p.kind, traits);
    // A 64-bit unsigned integer may not fit the signed one: as its text, parsed strictly.
    if (def.SqlType == SQL_BIGINT && isUnsigned) textMode = CellMode::Text;
    const bool asText = textMode == CellMode::Text;
    p.ctype = asText ? SQL_C_CHAR : CTypeOf(p.kind);
    p.width = asText ? kTextCellBytes + 1 : CellWidth(p.kind, def);
    p.mode = textMode != CellMode::Native ? textMode
             : IsVariableWidth(p.ctype)   ? CellMode::Variable
                                          : CellMode::Native;
    // Where the driver reads past its own buffer when it cuts wide text to a bound cell, its text
    // is bound with room for every character as a surrogate pair, or not at all.
    if (!traits.cutsWideCellsSafely && p.mode == CellMode::Variable && p.ctype == SQL_C_WCHAR) {
        if (def.Size > 0 && static_cast<size_t>(def.Size) <= kMaxBoundChars &&
            !IsBlobKind(p.kind)) {
            p.width = (2 * static_cast<size_t>(def.Size) + 1) * sizeof(SQLWCHAR);
        } else if (traits.scrollsToReread) {
            // It cuts narrow text within the cell. A text that is not ASCII is read again as wide
            // text on its own row, so the connection's character set does not matter.
            p.mode = CellMode::Ascii;
            p.ctype = SQL_C_CHAR;
            p.width = kAsciiCellBytes + 1;
        } else {
            p.mode = CellMode::Unbound;
        }
    } else if (traits.asciiNarrowText && p.mode == CellMode::Variable && p.ctype == SQL_C_WCHAR) {
        // As many characters, a byte each: a text that is not ASCII, or longer, is read again.
        p.mode = CellMode::Ascii;
        p.ctype = SQL_C_CHAR;
        p.width /= sizeof(SQLWCHAR);
    }
    return p;
}

BoundCells::BoundCells(const OdbcStatement& stmt, const ColumnPlan& plan, size_t rowset)
    : ctype_(plan.ctype),
      variable_(IsVariableWidth(plan.ctype)),
      terminator_(plan.ctype == SQL_C_BINARY  ? 0
                  : plan.ctype == SQL_C_WCHAR ? 2
                                              : 1),
      width_(plan.width),
      data_((plan.width * rowset + 7) / 8, 0),
      ind_(rowset, 0) {
    stmt.Check(SQLBindCol(stmt.Get(), plan.ordinal, ctype_, data_.data(),
                          static_cast<SQLLEN>(width_), ind_.data()),
               "SQLBindCol");
}

bool BoundCells::FillsCell(size_t row) const {
    // Where the lengths of cut text cannot be trusted, a text that fills its cell, or all but
    // the half of a surrogate pair, may go on.
    const size_t unit = ctype_ == SQL_C_WCHAR ? 2 : 1;
    return TerminatedLength(Cell(row), width_, ctype_) + terminator_ + unit >= width_;
}

void NativeColumn::Append(const FetchedRows& rows) const {
    const char point = rows.stmt.Traits().decimalPoint;
    EachCell(
        rows,
        [&](const char* cell, size_t length) {
            AppendCell(rows.snap, plan_.field, plan_.kind, cell, length, point);
        },
        [](size_t) {});  // a fixed-width cell is never cut
}

bool CheckedColumn::NeedsItsOwnRow(const FetchedRows& rows, size_t row) const {
    const DriverTraits& traits = rows.stmt.Traits();
    return cells_.Indicator(row) == SQL_NULL_DATA
               ? traits.textRead == TextRead::DatesAndTimesWhereNullOrZero
               : MayStandForAnother(plan_.kind, cells_.Cell(row), traits.textRead, rows.days);
}

void CheckedColumn::Append(const FetchedRows& rows) {
    const DriverTraits& traits = rows.stmt.Traits();
    for (size_t r = 0; r < rows.count; ++r) {
        if (rows.Skipped(r)) continue;
        const SQLLEN ind = cells_.Indicator(r);
        bool isNull = ind == SQL_NULL_DATA;
        if (NeedsItsOwnRow(rows, r)) {
            Reread(rows, r, plan_, SQL_C_CHAR, text_, &isNull);
            if (!isNull) AppendDriverText(rows.snap, plan_.field, plan_.kind, text_);
        } else if (!isNull) {
            AppendCell(rows.snap, plan_.field, plan_.kind, cells_.Cell(r), static_cast<size_t>(ind),
                       traits.decimalPoint);
        }
        if (isNull) rows.snap.AppendNull(plan_.field);
    }
}

void VariableColumn::Append(const FetchedRows& rows) {
    const char point = rows.stmt.Traits().decimalPoint;
    EachCell(
        rows,
        [&](const char* cell, size_t length) {
            AppendCell(rows.snap, plan_.field, plan_.kind, cell, length, point);
        },
        [&](size_t r) {
            bool isNull = false;
            if (plan_.ctype == SQL_C_WCHAR) {
                Reread(rows, r, plan_, plan_.ctype, longText_, &isNull);
                if (!isNull) AppendText(rows, plan_, longText_);
            } else {
                Reread(rows, r, plan_, plan_.ctype, longBytes_, &isNull);
                if (!isNull)
                    AppendCell(rows.snap, plan_.field, plan_.kind, longBytes_.data(),
                               longBytes_.size(), point);
            }
            if (isNull) rows.snap.AppendNull(plan_.field);
        });
}

void TextColumn::Append(const FetchedRows& rows) {
    EachCell(
        rows,
        [&](const char* cell, size_t length) {
            AppendDriverText(rows.snap, plan_.field, plan_.kind, std::string_view(cell, length));
        },
        [&](size_t r) {
            bool isNull = false;
            Reread(rows, r, plan_, SQL_C_CHAR, longText_, &isNull);
            if (isNull)
                rows.snap.AppendNull(plan_.field);
            else
                AppendDriverText(rows.snap, plan_.field, plan_.kind, longText_);
        });
}

bool AsciiColumn::NeedsItsOwnRow(const FetchedRows& rows, size_t row) const {
    const SQLLEN ind = cells_.Indicator(row);
    if (ind == SQL_NULL_DATA) return false;
    return cells_.Truncated(row, rows.stmt.Traits()) ||
           !text::IsAscii(std::string_view(cells_.Cell(row), static_cast<size_t>(ind)));
}

void AsciiColumn::Append(const FetchedRows& rows) {
    for (size_t r = 0; r < rows.count; ++r) {
        if (rows.Skipped(r)) continue;
        const SQLLEN ind = cells_.Indicator(r);
        bool isNull = ind == SQL_NULL_DATA;
        if (!isNull && NeedsItsOwnRow(rows, r)) {
            Reread(rows, r, plan_, SQL_C_WCHAR, text_, &isNull);
            if (!isNull) AppendText(rows, plan_, text_);
        } else if (!isNull) {
            // Widened a byte a character into the one buffer, not through a string made per cell.
            const char* cell = cells_.Cell(r);
            text_.resize(static_cast<size_t>(ind));
            for (size_t i = 0; i < text_.size(); ++i)
                text_[i] = static_cast<unsigned char>(cell[i]);
            AppendText(rows, plan_, text_);
        }
        if (isNull) rows.snap.AppendNull(plan_.field);
    }
}

void UnboundColumn::Append(const FetchedRows& rows) {
    for (size_t r = 0; r < rows.count; ++r) {
        if (rows.Skipped(r)) continue;
        bool isNull = false;
        ReadLong(rows.stmt, plan_.ordinal, SQL_C_WCHAR, longText_, &isNull);
        if (isNull)
            rows.snap.AppendNull(plan_.field);
        else
            AppendText(rows, plan_, longText_);
    }
}

FetchColumn BindColumn(const OdbcStatement& stmt, const ColumnPlan& plan, size_t rowset) {
    switch (plan.mode) {
        case CellMode::Variable:
            return VariableColumn(stmt, plan, rowset);
        case CellMode::Text:
            return TextColumn(stmt, plan, rowset);
        case CellMode::Checked:
            return CheckedColumn(stmt, plan, rowset);
        case CellMode::Unbound:
            return UnboundColumn(plan);
        case CellMode::Ascii:
            return AsciiColumn(stmt, plan, rowset);
        case CellMode::Native:
            break;
    }
    return NativeColumn(stmt, plan, rowset);
}

bool AnyCellNeedsItsOwnRow(const std::vector<FetchColumn>& columns, const FetchedRows& rows) {
    for (const FetchColumn& column : columns) {
        const bool needs = std::visit(
            [&](const auto& c) {
                for (size_t r = 0; r < rows.count; ++r)
                    if (!rows.Skipped(r) && c.NeedsItsOwnRow(rows, r)) return true;
                return false;
            },
            column);
        if (needs) return true;
    }
    return false;
}

}  // namespace ado::odbc
