#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

// The rows of an opened result, held column by column: native values in flat arrays, text and
// bytes in one pool per column. No object per row or cell.
class TSnapshot {
  public:
    explicit TSnapshot(const std::vector<TFieldType>& kinds);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int RowCount() const { return rows_; }
    TFieldType Kind(int col) const { return columns_[col].kind; }

    // Filling: append one value to each column in turn, then EndRow().
    void Reserve(int rows);
    void AppendNull(int col);
    void AppendInt(int col, int64_t v);
    void AppendBool(int col, bool v);
    void AppendFloat(int col, double v);
    void AppendBcd(int col, TBcd v);
    void AppendDate(int col, TDate v);
    void AppendTime(int col, TTime v);
    void AppendTimeStamp(int col, TTimeStamp v);
    void AppendText(int col, const char16_t* text, size_t length);
    void AppendBytes(int col, const char* data, size_t length);
    void AppendValue(int col, const TValue& v);
    void EndRow() { ++rows_; }

    // Reading, 0-based row.
    bool IsNull(int col, int row) const {
        return StateAt(columns_[col], static_cast<size_t>(row)) == kNull;
    }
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

    // Bytes held, for measurements.
    size_t MemoryUsage() const;

  private:
    enum Storage : uint8_t { kInt, kFloat, kDate, kTime, kStamp, kText, kBytes };
    // kOverflow and kRounded are decimals whose exact text is in the pool; kRawText is a value
    // that the column's kind cannot hold, as the driver's text in the pool.
    enum State : uint8_t { kValue = 0, kNull = 1, kOverflow = 2, kRounded = 3, kRawText = 4 };

    // Integers (and booleans, scaled decimals) at the narrowest width of 1, 4 or 8 bytes that
    // holds every value so far; a wider value widens the whole column.
    struct IntArray {
        uint8_t width = 1;
        std::vector<uint8_t> raw;
        int64_t Get(size_t i) const;
        void Put(size_t i, int64_t v, bool insert);
        void Erase(size_t i);
        void Widen(uint8_t w);
        void Reserve(size_t n) { raw.reserve(n * width); }
    };

    struct Column {
        TFieldType kind;
        Storage storage;
        size_t count = 0;            // cells held
        std::vector<uint8_t> state;  // empty while every cell holds a value
        IntArray ints;
        std::vector<double> floats;
        std::vector<TDate> dates;
        std::vector<TTime> times;
        std::vector<TTimeStamp> stamps;
        std::u16string textPool;
        std::string bytePool;
        // Per text or byte cell: offset into the pool << 24 | length; a length of kLongLength
        // or more is stored in front of the value in the pool. Columns of other kinds have
        // spans only once a cell needs text (empty until then).
        std::vector<uint64_t> spans;
    };
    static constexpr uint64_t kLongLength = 0xFFFFFF;

    static Storage StorageOf(TFieldType t);
    static uint8_t StateAt(const Column& c, size_t row) {
        return c.state.empty() ? static_cast<uint8_t>(kValue) : c.state[row];
    }
    static void PutState(Column& c, size_t row, uint8_t state, bool insert);
    static void PutSpan(Column& c, size_t row, uint64_t span, bool insert);
    static std::u16string PoolText(const Column& c, size_t row);
    static uint64_t AddToPool(Column& c, const void* data, size_t length);
    static void SpanOf(const Column& c, size_t row, size_t* offset, size_t* length);
    void PutSlot(Column& c, size_t row, const TValue& v, bool insert);
    void AppendDefault(Column& c);

    std::vector<Column> columns_;
    int rows_ = 0;
    std::vector<uint8_t> unknownRows_;  // empty while every row is known
};
