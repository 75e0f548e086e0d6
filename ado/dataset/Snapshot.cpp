/*
 * Keeps a result as parallel columns, where one row is the same index in each of them. The
 * functions here read single cells and apply row changes to the columns, the row count and the
 * unknown-row flags together. Row changes check the row first and throw std::out_of_range before
 * touching a column; reads pass it on unchecked.
 */
#include "ado/dataset/Snapshot.h"

#include <stdexcept>

namespace ado::dataset {

using ado::dataset::EraseAt;
using ado::dataset::PutAt;

Snapshot::Snapshot(const std::vector<TFieldType>& kinds) {
    columns_.reserve(kinds.size());
    for (TFieldType k : kinds) columns_.emplace_back(k);
}

void Snapshot::Reserve(int rows) {
    for (auto& c : columns_) c.Reserve(static_cast<size_t>(rows));
}

TValue Snapshot::Value(int col, int row) const {
    return columns_[col].Value(static_cast<size_t>(row));
}

std::u16string_view Snapshot::TextView(int col, int row) const {
    return columns_[col].TextView(static_cast<size_t>(row));
}

void Snapshot::SetRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row >= rows_) throw std::out_of_range("Snapshot::SetRow");
    // Columns beyond a short values keep what they hold.
    for (size_t i = 0; i < columns_.size() && i < values.size(); ++i)
        columns_[i].Put(static_cast<size_t>(row), values[i], Slot::Existing);
}

void Snapshot::InsertRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row > rows_) throw std::out_of_range("Snapshot::InsertRow");
    // Missing values go in as null: a column without the new slot would be one row out of step
    // from here on.
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].Put(static_cast<size_t>(row), i < values.size() ? values[i] : TValue{},
                        Slot::New);
    if (!unknownRows_.empty()) PutAt(unknownRows_, static_cast<size_t>(row), uint8_t{0}, Slot::New);
    ++rows_;
}

void Snapshot::SetRowKnown(int row, bool known) {
    if (row < 0 || row >= rows_) throw std::out_of_range("Snapshot::SetRowKnown");
    if (unknownRows_.empty()) {
        if (known) return;
        // The flags start on the first unknown row: with three rows, marking row 1 gives 0, 1, 0.
        unknownRows_.assign(static_cast<size_t>(rows_), 0);
    }
    unknownRows_[static_cast<size_t>(row)] = known ? 0 : 1;
}

void Snapshot::DeleteRow(int row) {
    if (row < 0 || row >= rows_) throw std::out_of_range("Snapshot::DeleteRow");
    const auto r = static_cast<size_t>(row);
    EraseAt(unknownRows_, r);
    for (auto& c : columns_) c.Erase(r);
    --rows_;
}

size_t Snapshot::MemoryUsage(Held held) const {
    size_t n = 0;
    for (const auto& c : columns_) n += c.MemoryUsage(held);
    return n;
}

}  // namespace ado::dataset
