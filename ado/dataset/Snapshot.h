#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/SnapshotColumn.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

// The rows of an opened result, held column by column: native values in flat arrays, text and
// bytes in one pool per column. No object per row or cell.
class Snapshot {
  public:
    explicit Snapshot(const std::vector<TFieldType>& kinds);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int RowCount() const { return rows_; }
    TFieldType Kind(int col) const { return columns_[col].Kind(); }

    // Filling: each column takes its values in row order, on its own, so a fetch may fill a
    // column for a whole block of rows before the next; EndRow() then counts each row that every
    // column holds. Called for every cell of a fetch: inline.
    void Reserve(int rows);
    void AppendNull(int col) { columns_[col].AppendNull(); }
    void AppendInt(int col, int64_t v) { columns_[col].AppendInt(v); }
    void AppendBool(int col, bool v) { columns_[col].AppendInt(v ? 1 : 0); }
    void AppendFloat(int col, double v) { columns_[col].AppendFixed(v); }
    void AppendBcd(int col, const TBcd& v) { columns_[col].AppendBcd(v); }
    void AppendDate(int col, TDate v) { columns_[col].AppendFixed(v); }
    void AppendTime(int col, TTime v) { columns_[col].AppendFixed(v); }
    void AppendTimeStamp(int col, TTimeStamp v) { columns_[col].AppendFixed(v); }
    void AppendText(int col, const char16_t* text, size_t length) {
        columns_[col].AppendText(text, length);
    }
    void AppendBytes(int col, const char* data, size_t length) {
        columns_[col].AppendBytes(data, length);
    }
    void AppendValue(int col, const TValue& v) { columns_[col].AppendValue(v); }
    void EndRow() { ++rows_; }

    // Reading, 0-based row.
    bool IsNull(int col, int row) const { return columns_[col].IsNull(static_cast<size_t>(row)); }
    TValue Value(int col, int row) const;
    // Text of a text or long-text value without copying; empty for other kinds.
    std::u16string_view TextView(int col, int row) const;

    // Changes after a write to the database.
    void SetRow(int row, const std::vector<TValue>& values);
    void InsertRow(int row, const std::vector<TValue>& values);
    void DeleteRow(int row);
    // A row whose values are not all known (an insert that could not be read back): the
    // database chose some of them.
    void SetRowKnown(int row, bool known);
    bool RowKnown(int row) const {
        return unknownRows_.empty() || unknownRows_[static_cast<size_t>(row)] == 0;
    }

    // Bytes that hold the cells, or that the arrays have reserved (of which only what has been
    // written is resident), for measurements.
    size_t MemoryUsage(Held held = Held::Used) const;

  private:
    std::vector<ado::dataset::SnapshotColumn> columns_;
    int rows_ = 0;
    std::vector<uint8_t> unknownRows_;  // empty while every row is known
};

}  // namespace ado::dataset
