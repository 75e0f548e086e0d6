/*
 * Ties the state bytes of a column to the variant storage its kind selects, so that both describe
 * the same count_ cells. A typed append tries the storage of its own type and falls back to Put,
 * where the storage itself decides which state the value takes. Reading goes the other way: the
 * state is looked up first and chooses between null, the text beside the value and the storage's
 * own value.
 */
#pragma once

#include "ado/dataset/SnapshotStorage.h"

namespace ado::dataset {

// One column of a snapshot: the state of each cell and the one storage its kind uses. Appends of
// the storage's own type go straight to it; anything else goes through Put as a value.
class SnapshotColumn {
  public:
    explicit SnapshotColumn(TFieldType kind) : kind_(kind), storage_(StorageFor(kind)) {}

    TFieldType Kind() const { return kind_; }
    void Reserve(size_t rows) {
        std::visit([rows](auto& s) { s.Reserve(rows); }, storage_);
    }

    void AppendNull() {
        // The states need the count before this cell, so count_ grows last; the default appended
        // next keeps the storage's rows aligned with them.
        states_.Append(kNull, count_);
        std::visit([](auto& s) { s.AppendDefault(); }, storage_);
        ++count_;
    }
    void AppendInt(int64_t v) {
        if (!AppendTo<IntStorage>(kValue, v)) Put(count_, v, Slot::New);
    }
    void AppendBcd(const TBcd& v) {
        // Only Put can store the exact text, so a decimal that carries one skips the direct
        // append.
        if (!v.exact.empty() || !AppendTo<IntStorage>(BcdState(v), v.overflow ? 0 : v.scaled))
            Put(count_, v, Slot::New);
    }
    template <class T>
    void AppendFixed(T v) {
        if (!AppendTo<FixedStorage<T>>(kValue, v)) Put(count_, v, Slot::New);
    }
    void AppendText(const char16_t* text, size_t length) {
        if (!AppendTo<TextStorage>(kValue, text, length))
            Put(count_, std::u16string(text, length), Slot::New);
    }
    void AppendBytes(const char* data, size_t length) {
        if (!AppendTo<BytesStorage>(kValue, data, length))
            Put(count_, TBytes{std::string(data, length)}, Slot::New);
    }
    // A value of the column's own storage type goes straight to it, as its append would.
    void AppendValue(const TValue& v) {
        bool appended = false;
        if (const auto* i = std::get_if<int64_t>(&v))
            appended = AppendTo<IntStorage>(kValue, *i);
        else if (const auto* b = std::get_if<bool>(&v))
            appended = AppendTo<IntStorage>(kValue, int64_t{*b ? 1 : 0});
        else if (const auto* d = std::get_if<TBcd>(&v))
            appended =
                d->exact.empty() && AppendTo<IntStorage>(BcdState(*d), d->overflow ? 0 : d->scaled);
        else if (const auto* f = std::get_if<double>(&v))
            appended = AppendTo<FixedStorage<double>>(kValue, *f);
        else if (const auto* day = std::get_if<TDate>(&v))
            appended = AppendTo<FixedStorage<TDate>>(kValue, *day);
        else if (const auto* t = std::get_if<TTime>(&v))
            appended = AppendTo<FixedStorage<TTime>>(kValue, *t);
        else if (const auto* stamp = std::get_if<TTimeStamp>(&v))
            appended = AppendTo<FixedStorage<TTimeStamp>>(kValue, *stamp);
        // Null, text and bytes have no branch above and arrive here too, as does a value whose
        // type is not that of the storage.
        if (!appended) Put(count_, v, Slot::New);
    }
    // Stores v in slot row, a new slot with Slot::New.
    void Put(size_t row, const TValue& v, Slot slot) {
        // count_ must still be the number of cells before the change: both calls size a missing
        // array by it.
        const uint8_t state =
            std::visit([&](auto& s) { return s.Put(row, v, slot, count_); }, storage_);
        states_.Put(row, state, slot, count_);
        if (slot == Slot::New) ++count_;
    }
    void Erase(size_t row) {
        // Expects a row below count_, which drops by one even where the states have no array to
        // erase from.
        states_.Erase(row);
        std::visit([row](auto& s) { s.Erase(row); }, storage_);
        --count_;
    }

    bool IsNull(size_t row) const { return states_.At(row) == kNull; }
    TValue Value(size_t row) const {
        const uint8_t state = states_.At(row);
        if (state == kNull) return {};
        if (state == kRawText || state == kOverflow) return TextValue(row, state);
        return std::visit([&](const auto& s) { return s.Value(row, state); }, storage_);
    }
    std::u16string_view TextView(size_t row) const {
        const auto* text = std::get_if<TextStorage>(&storage_);
        // Null cells and columns of other kinds give an empty view. The view points into the pool,
        // so a later append or Put of text may invalidate it.
        if (text == nullptr || states_.At(row) != kValue) return {};
        return text->At(row);
    }

    size_t MemoryUsage(Held held) const {
        return states_.MemoryUsage(held) +
               std::visit([held](const auto& s) { return s.MemoryUsage(held); }, storage_);
    }

  private:
    // A cell held as text: raw text or an overflowed decimal.
    TValue TextValue(size_t row, uint8_t state) const;
    template <class S, class... Args>
    bool AppendTo(uint8_t state, Args... args) {
        // On false nothing has been changed, so the caller can still Put the value at count_.
        auto* s = std::get_if<S>(&storage_);
        if (s == nullptr) return false;
        states_.Append(state, count_);
        s->Append(args...);
        ++count_;
        return true;
    }

    TFieldType kind_;
    size_t count_ = 0;  // cells held
    CellStates states_;
    ColumnStorage storage_;
};

}  // namespace ado::dataset
