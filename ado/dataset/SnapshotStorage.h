#pragma once

#include <type_traits>
#include <variant>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/SnapshotArrays.h"
#include "ado/dataset/Value.h"

// The storage of one snapshot column, one type per kind of value. Each storage appends, puts,
// reads and erases its own cells; the cell states are the column's (SnapshotColumn.h).
// Put(row, v, slot, count) stores v in slot row (a new slot with Slot::New; count is the
// number of cells before) and returns the state v takes: a value of the wrong alternative for
// the column stores as null. Value(row, state) reads a cell that is neither null nor raw text
// nor an overflowed decimal; Text(row) is the text beside the value of such cells.
namespace ado::dataset {

// The state of a decimal: exact text marks it overflowed or rounded.
inline uint8_t BcdState(const TBcd& b) {
    return b.overflow ? kOverflow : b.exact.empty() ? kValue : kRounded;
}
std::string Utf8Of(std::u16string_view text);

// Integers, booleans and decimals (scaled).
class IntStorage {
  public:
    explicit IntStorage(TFieldType kind) : kind_(kind) {}
    void Reserve(size_t n) { ints_.Reserve(n); }
    void Append(int64_t v) {
        ints_.Append(v);
        side_.AppendNone();
    }
    void AppendDefault() { Append(0); }
    uint8_t Put(size_t row, const TValue& v, Slot slot, size_t count);
    TValue Value(size_t row, uint8_t state) const {
        const int64_t v = ints_.Get(row);
        if (kind_ == ftBoolean) return v != 0;
        if (kind_ == ftBCD)
            return TBcd{v, false, state == kRounded ? Utf8Of(side_.At(row)) : std::string()};
        return v;
    }
    std::u16string_view Text(size_t row) const { return side_.At(row); }
    void Erase(size_t row) {
        ints_.Erase(row);
        side_.Erase(row);
    }
    size_t MemoryUsage(Held held) const {
        return ints_.MemoryUsage(held) + side_.MemoryUsage(held);
    }

  private:
    TFieldType kind_;
    IntArray ints_;
    SideText side_;
};

// Values of one fixed-width type: double, TDate, TTime or TTimeStamp.
template <class T>
class FixedStorage {
  public:
    void Reserve(size_t n) { values_.reserve(n); }
    void Append(T v) {
        values_.push_back(v);
        side_.AppendNone();
    }
    void AppendDefault() { Append(T{}); }
    uint8_t Put(size_t row, const TValue& v, Slot slot, size_t count);
    TValue Value(size_t row, uint8_t) const { return values_[row]; }
    std::u16string_view Text(size_t row) const { return side_.At(row); }
    void Erase(size_t row) {
        EraseAt(values_, row);
        side_.Erase(row);
    }
    size_t MemoryUsage(Held held) const { return BytesOf(values_, held) + side_.MemoryUsage(held); }

  private:
    std::vector<T> values_;
    SideText side_;
};

// Text (char16_t) or bytes (char), one span per cell into the column's pool.
template <class Char>
class PoolStorage {
  public:
    using View = std::basic_string_view<Char>;

    void Reserve(size_t n) { spans_.reserve(n); }
    void Append(const Char* data, size_t length) { spans_.push_back(pool_.Add(data, length)); }
    void AppendDefault() { spans_.push_back(0); }
    uint8_t Put(size_t row, const TValue& v, Slot slot, size_t count);
    View At(size_t row) const { return pool_.At(spans_[row]); }
    TValue Value(size_t row, uint8_t) const {
        if constexpr (std::is_same_v<Char, char16_t>)
            return std::u16string(At(row));
        else
            return TBytes{std::string(At(row))};
    }
    // A decimal's exact text is the cell's own text; bytes have none.
    std::u16string_view Text(size_t row) const {
        if constexpr (std::is_same_v<Char, char16_t>)
            return row < spans_.size() ? At(row) : View();
        else
            return {};
    }
    void Erase(size_t row) { EraseAt(spans_, row); }
    size_t MemoryUsage(Held held) const { return BytesOf(spans_, held) + pool_.MemoryUsage(held); }

  private:
    std::vector<uint64_t> spans_;
    Pool<Char> pool_;
};

using FloatStorage = FixedStorage<double>;
using DateStorage = FixedStorage<TDate>;
using TimeStorage = FixedStorage<TTime>;
using StampStorage = FixedStorage<TTimeStamp>;
using TextStorage = PoolStorage<char16_t>;
using BytesStorage = PoolStorage<char>;

extern template class FixedStorage<double>;
extern template class FixedStorage<TDate>;
extern template class FixedStorage<TTime>;
extern template class FixedStorage<TTimeStamp>;
extern template class PoolStorage<char16_t>;
extern template class PoolStorage<char>;

using ColumnStorage = std::variant<IntStorage, FloatStorage, DateStorage, TimeStorage, StampStorage,
                                   TextStorage, BytesStorage>;

// The storage a column of kind t keeps its cells in.
ColumnStorage StorageFor(TFieldType t);

}  // namespace ado::dataset
