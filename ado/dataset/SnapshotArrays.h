#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The flat arrays a snapshot column keeps its cells in: no object per cell.
namespace ado::dataset {

// kOverflow and kRounded are decimals whose exact text is in the pool; kRawText is a value that
// the column's kind cannot hold, as the driver's text in the pool.
enum CellState : uint8_t { kValue = 0, kNull = 1, kOverflow = 2, kRounded = 3, kRawText = 4 };

// What a memory figure counts: the bytes that hold cells, or all that the arrays have reserved.
enum class Held { Used, Reserved };

template <class Container>
size_t BytesOf(const Container& c, Held held) {
    return (held == Held::Used ? c.size() : c.capacity()) * sizeof(typename Container::value_type);
}

// Where Put stores a value: in the slot of its row, or in a new slot there before the others.
enum class Slot { Existing, New };

template <class Vec, class T>
void PutAt(Vec& vec, size_t row, T value, Slot slot) {
    if (slot == Slot::New)
        vec.insert(vec.begin() + static_cast<std::ptrdiff_t>(row), value);
    else
        vec[row] = value;
}

template <class Vec>
void EraseAt(Vec& vec, size_t row) {
    if (row < vec.size()) vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(row));
}

// One state byte per cell, kept only from the first cell that is not a plain value on. count is
// the number of cells the column holds before the change.
class CellStates {
  public:
    uint8_t At(size_t row) const {
        return states_.empty() ? static_cast<uint8_t>(kValue) : states_[row];
    }
    void Append(uint8_t state, size_t count) {
        if (!states_.empty())
            states_.push_back(state);
        else if (state != kValue)
            Put(count, state, Slot::New, count);
    }
    void Put(size_t row, uint8_t state, Slot slot, size_t count);
    void Erase(size_t row) { EraseAt(states_, row); }
    size_t MemoryUsage(Held held) const { return BytesOf(states_, held); }

  private:
    std::vector<uint8_t> states_;
};

// Integers (and booleans, scaled decimals) at the narrowest width of 1, 4 or 8 bytes that holds
// every value so far; a wider value widens the whole array.
class IntArray {
  public:
    int64_t Get(size_t i) const { return Read(raw_.data() + i * width_, width_); }
    void Append(int64_t v) {
        Widen(WidthFor(v));
        uint8_t bytes[8];
        Write(bytes, width_, v);
        for (uint8_t i = 0; i < width_; ++i) raw_.push_back(bytes[i]);
    }
    void Put(size_t i, int64_t v, Slot slot);
    void Erase(size_t i);
    // Room for n values, kept through a widening.
    void Reserve(size_t n) {
        reserved_ = n;
        raw_.reserve(n * width_);
    }
    size_t MemoryUsage(Held held) const { return BytesOf(raw_, held); }

  private:
    static uint8_t WidthFor(int64_t v) {
        if (v >= std::numeric_limits<int8_t>::min() && v <= std::numeric_limits<int8_t>::max())
            return 1;
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return 4;
        return 8;
    }
    static int64_t Read(const uint8_t* p, uint8_t width);
    static void Write(uint8_t* p, uint8_t width, int64_t v);
    void Widen(uint8_t w) {
        if (w > width_) WidenTo(w);
    }
    void WidenTo(uint8_t w);

    uint8_t width_ = 1;
    size_t reserved_ = 0;
    std::vector<uint8_t> raw_;
};

inline int64_t IntArray::Read(const uint8_t* p, uint8_t width) {
    switch (width) {
        case 1:
            return static_cast<int8_t>(*p);
        case 4: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: {
            int64_t v;
            std::memcpy(&v, p, 8);
            return v;
        }
    }
}

inline void IntArray::Write(uint8_t* p, uint8_t width, int64_t v) {
    switch (width) {
        case 1:
            *p = static_cast<uint8_t>(static_cast<int8_t>(v));
            break;
        case 4: {
            const auto n = static_cast<int32_t>(v);
            std::memcpy(p, &n, 4);
            break;
        }
        default:
            std::memcpy(p, &v, 8);
            break;
    }
}

// Text (char16_t) or bytes (char) of many cells in one string. A span is offset << 24 | length;
// a length of kLongLength or more is stored in front of the value, as 32 bits.
template <class Char>
class Pool {
  public:
    using View = std::basic_string_view<Char>;

    uint64_t Add(const Char* data, size_t length) {
        const size_t offset = data_.size();
        if (length >= kLongLength) {
            const auto n = static_cast<uint32_t>(length);
            Char prefix[kPrefix];
            std::memcpy(prefix, &n, sizeof n);
            data_.append(prefix, kPrefix);
        }
        data_.append(data, length);
        return static_cast<uint64_t>(offset) << 24 | std::min<uint64_t>(length, kLongLength);
    }
    View At(uint64_t span) const {
        auto offset = static_cast<size_t>(span >> 24);
        auto length = static_cast<size_t>(span & kLongLength);
        if (length == kLongLength) {
            uint32_t n;
            std::memcpy(&n, data_.data() + offset, sizeof n);
            length = n;
            offset += kPrefix;
        }
        return View(data_).substr(offset, length);
    }
    size_t MemoryUsage(Held held) const { return BytesOf(data_, held); }

  private:
    static constexpr uint64_t kLongLength = 0xFFFFFF;
    static constexpr size_t kPrefix = sizeof(uint32_t) / sizeof(Char);
    std::basic_string<Char> data_;
};

// Text beside the values of a fixed-width column: a value its kind cannot hold, a decimal's
// exact text. No spans until a cell has text.
class SideText {
  public:
    std::u16string_view At(size_t row) const {
        return row < spans_.size() ? pool_.At(spans_[row]) : std::u16string_view();
    }
    void AppendNone() {
        if (!spans_.empty()) spans_.push_back(0);
    }
    // Empty text leaves the cell without any.
    void Put(size_t row, std::u16string_view text, Slot slot, size_t count);
    void Erase(size_t row) { EraseAt(spans_, row); }
    size_t MemoryUsage(Held held) const { return BytesOf(spans_, held) + pool_.MemoryUsage(held); }

  private:
    std::vector<uint64_t> spans_;
    Pool<char16_t> pool_;
};

}  // namespace ado::dataset
