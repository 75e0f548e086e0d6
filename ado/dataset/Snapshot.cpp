#include "ado/dataset/Snapshot.h"

#include <stdexcept>

using ado::dataset::EraseAt;
using ado::dataset::PutAt;

TSnapshot::TSnapshot(const std::vector<TFieldType>& kinds) {
    columns_.reserve(kinds.size());
    for (TFieldType k : kinds) columns_.emplace_back(k);
}

void TSnapshot::Reserve(int rows) {
    for (auto& c : columns_) c.Reserve(static_cast<size_t>(rows));
}

void TSnapshot::AppendNull(int col) { columns_[col].AppendNull(); }
void TSnapshot::AppendInt(int col, int64_t v) { columns_[col].AppendInt(v); }
void TSnapshot::AppendBool(int col, bool v) { columns_[col].AppendInt(v ? 1 : 0); }
void TSnapshot::AppendFloat(int col, double v) { columns_[col].AppendFixed(v); }
void TSnapshot::AppendBcd(int col, TBcd v) { columns_[col].AppendBcd(v); }
void TSnapshot::AppendDate(int col, TDate v) { columns_[col].AppendFixed(v); }
void TSnapshot::AppendTime(int col, TTime v) { columns_[col].AppendFixed(v); }
void TSnapshot::AppendTimeStamp(int col, TTimeStamp v) { columns_[col].AppendFixed(v); }

void TSnapshot::AppendText(int col, const char16_t* text, size_t length) {
    columns_[col].AppendText(text, length);
}

void TSnapshot::AppendBytes(int col, const char* data, size_t length) {
    columns_[col].AppendBytes(data, length);
}

void TSnapshot::AppendValue(int col, const TValue& v) { columns_[col].AppendValue(v); }

TValue TSnapshot::Value(int col, int row) const {
    return columns_[col].Value(static_cast<size_t>(row));
}

std::u16string_view TSnapshot::TextView(int col, int row) const {
    return columns_[col].TextView(static_cast<size_t>(row));
}

void TSnapshot::SetRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row >= rows_) throw std::out_of_range("TSnapshot::SetRow");
    for (size_t i = 0; i < columns_.size() && i < values.size(); ++i)
        columns_[i].Put(static_cast<size_t>(row), values[i], false);
}

void TSnapshot::InsertRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row > rows_) throw std::out_of_range("TSnapshot::InsertRow");
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].Put(static_cast<size_t>(row), i < values.size() ? values[i] : TValue{}, true);
    if (!unknownRows_.empty()) PutAt(unknownRows_, static_cast<size_t>(row), uint8_t{0}, true);
    ++rows_;
}

void TSnapshot::SetRowKnown(int row, bool known) {
    if (row < 0 || row >= rows_) throw std::out_of_range("TSnapshot::SetRowKnown");
    if (unknownRows_.empty()) {
        if (known) return;
        unknownRows_.assign(static_cast<size_t>(rows_), 0);
    }
    unknownRows_[static_cast<size_t>(row)] = known ? 0 : 1;
}

void TSnapshot::DeleteRow(int row) {
    if (row < 0 || row >= rows_) throw std::out_of_range("TSnapshot::DeleteRow");
    const auto r = static_cast<size_t>(row);
    EraseAt(unknownRows_, r);
    for (auto& c : columns_) c.Erase(r);
    --rows_;
}

size_t TSnapshot::MemoryUsage() const {
    size_t n = 0;
    for (const auto& c : columns_) n += c.MemoryUsage();
    return n;
}
