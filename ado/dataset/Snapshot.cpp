#include "ado/dataset/Snapshot.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "text/Cp950.h"

namespace {

uint8_t WidthFor(int64_t v) {
    if (v >= std::numeric_limits<int8_t>::min() && v <= std::numeric_limits<int8_t>::max())
        return 1;
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return 4;
    return 8;
}

int64_t ReadInt(const uint8_t* p, uint8_t width) {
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

void WriteInt(uint8_t* p, uint8_t width, int64_t v) {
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

template <class Vec, class T>
void PutAt(Vec& vec, size_t row, T value, bool insert) {
    if (insert)
        vec.insert(vec.begin() + static_cast<std::ptrdiff_t>(row), value);
    else
        vec[row] = value;
}

template <class Vec>
void EraseAt(Vec& vec, size_t row) {
    if (row < vec.size()) vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(row));
}

}  // namespace

int64_t TSnapshot::IntArray::Get(size_t i) const { return ReadInt(raw.data() + i * width, width); }

void TSnapshot::IntArray::Widen(uint8_t w) {
    if (w <= width) return;
    const size_t n = raw.size() / width;
    std::vector<uint8_t> wider(n * w);
    for (size_t i = 0; i < n; ++i) WriteInt(wider.data() + i * w, w, Get(i));
    raw = std::move(wider);
    width = w;
}

void TSnapshot::IntArray::Put(size_t i, int64_t v, bool insert) {
    Widen(WidthFor(v));
    if (insert) {
        raw.insert(raw.begin() + static_cast<std::ptrdiff_t>(i * width), width, 0);
    }
    WriteInt(raw.data() + i * width, width, v);
}

void TSnapshot::IntArray::Erase(size_t i) {
    const auto at = raw.begin() + static_cast<std::ptrdiff_t>(i * width);
    raw.erase(at, at + width);
}

TSnapshot::Storage TSnapshot::StorageOf(TFieldType t) {
    switch (t) {
        case ftFloat:
            return kFloat;
        case ftDate:
            return kDate;
        case ftTime:
            return kTime;
        case ftDateTime:
            return kStamp;
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
        case ftMemo:
        case ftWideMemo:
        case ftGuid:
            return kText;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return kBytes;
        default:
            return kInt;
    }
}

TSnapshot::TSnapshot(const std::vector<TFieldType>& kinds) {
    columns_.reserve(kinds.size());
    for (TFieldType k : kinds) {
        Column c;
        c.kind = k;
        c.storage = StorageOf(k);
        columns_.push_back(std::move(c));
    }
}

void TSnapshot::Reserve(int rows) {
    const auto n = static_cast<size_t>(rows);
    for (auto& c : columns_) {
        switch (c.storage) {
            case kInt:
                c.ints.Reserve(n);
                break;
            case kFloat:
                c.floats.reserve(n);
                break;
            case kDate:
                c.dates.reserve(n);
                break;
            case kTime:
                c.times.reserve(n);
                break;
            case kStamp:
                c.stamps.reserve(n);
                break;
            case kText:
            case kBytes:
                c.spans.reserve(n);
                break;
        }
    }
}

void TSnapshot::PutState(Column& c, size_t row, uint8_t state, bool insert) {
    if (c.state.empty()) {
        if (state == kValue) return;
        // The first cell without a value: from now on every cell has its state byte.
        c.state.assign(insert ? c.count : std::max(c.count, row + 1), kValue);
    }
    PutAt(c.state, row, state, insert);
}

void TSnapshot::PutSpan(Column& c, size_t row, uint64_t span, bool insert) {
    if (c.storage == kText || c.storage == kBytes) {
        PutAt(c.spans, row, span, insert);
        return;
    }
    if (c.spans.empty()) {
        if (span == 0) return;
        c.spans.assign(insert ? c.count : std::max(c.count, row + 1), 0);
    }
    PutAt(c.spans, row, span, insert);
}

std::u16string TSnapshot::PoolText(const Column& c, size_t row) {
    if (row >= c.spans.size()) return {};
    size_t offset = 0, length = 0;
    SpanOf(c, row, &offset, &length);
    return std::u16string(c.textPool, offset, length);
}

uint64_t TSnapshot::AddToPool(Column& c, const void* data, size_t length) {
    const bool bytes = c.storage == kBytes;
    const size_t offset = bytes ? c.bytePool.size() : c.textPool.size();
    if (length >= kLongLength) {
        const auto n = static_cast<uint32_t>(length);
        if (bytes) {
            c.bytePool.append(reinterpret_cast<const char*>(&n), sizeof n);
        } else {
            c.textPool.push_back(static_cast<char16_t>(n & 0xFFFF));
            c.textPool.push_back(static_cast<char16_t>(n >> 16));
        }
    }
    if (bytes)
        c.bytePool.append(static_cast<const char*>(data), length);
    else
        c.textPool.append(static_cast<const char16_t*>(data), length);
    return static_cast<uint64_t>(offset) << 24 | std::min<uint64_t>(length, kLongLength);
}

void TSnapshot::SpanOf(const Column& c, size_t row, size_t* offset, size_t* length) {
    const uint64_t span = c.spans[row];
    *offset = static_cast<size_t>(span >> 24);
    *length = static_cast<size_t>(span & kLongLength);
    if (*length == kLongLength) {
        if (c.storage == kBytes) {
            uint32_t n;
            std::memcpy(&n, c.bytePool.data() + *offset, sizeof n);
            *length = n;
            *offset += sizeof n;
        } else {
            *length = static_cast<size_t>(c.textPool[*offset]) |
                      static_cast<size_t>(c.textPool[*offset + 1]) << 16;
            *offset += 2;
        }
    }
}

void TSnapshot::AppendDefault(Column& c) {
    switch (c.storage) {
        case kInt:
            c.ints.Put(c.count, 0, true);
            break;
        case kFloat:
            c.floats.push_back(0);
            break;
        case kDate:
            c.dates.push_back({});
            break;
        case kTime:
            c.times.push_back({});
            break;
        case kStamp:
            c.stamps.push_back({});
            break;
        case kText:
        case kBytes:
            c.spans.push_back(0);
            break;
    }
}

void TSnapshot::AppendNull(int col) {
    Column& c = columns_[col];
    PutState(c, c.count, kNull, true);
    AppendDefault(c);
    if (!c.spans.empty() && c.storage != kText && c.storage != kBytes) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendInt(int col, int64_t v) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.ints.Put(c.count, v, true);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendBool(int col, bool v) { AppendInt(col, v ? 1 : 0); }

void TSnapshot::AppendFloat(int col, double v) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.floats.push_back(v);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendBcd(int col, TBcd v) {
    Column& c = columns_[col];
    if (!v.exact.empty()) {
        PutSlot(c, c.count, v, true);
        return;
    }
    PutState(c, c.count, v.overflow ? kOverflow : kValue, true);
    c.ints.Put(c.count, v.overflow ? 0 : v.scaled, true);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendDate(int col, TDate v) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.dates.push_back(v);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendTime(int col, TTime v) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.times.push_back(v);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendTimeStamp(int col, TTimeStamp v) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.stamps.push_back(v);
    if (!c.spans.empty()) c.spans.push_back(0);
    ++c.count;
}

void TSnapshot::AppendText(int col, const char16_t* text, size_t length) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.spans.push_back(AddToPool(c, text, length));
    ++c.count;
}

void TSnapshot::AppendBytes(int col, const char* data, size_t length) {
    Column& c = columns_[col];
    PutState(c, c.count, kValue, true);
    c.spans.push_back(AddToPool(c, data, length));
    ++c.count;
}

void TSnapshot::AppendValue(int col, const TValue& v) {
    Column& c = columns_[col];
    PutSlot(c, c.count, v, true);
}

std::u16string_view TSnapshot::TextView(int col, int row) const {
    const Column& c = columns_[col];
    const auto r = static_cast<size_t>(row);
    if (c.storage != kText || StateAt(c, r) != kValue) return {};
    size_t offset = 0, length = 0;
    SpanOf(c, r, &offset, &length);
    return std::u16string_view(c.textPool).substr(offset, length);
}

TValue TSnapshot::Value(int col, int row) const {
    const Column& c = columns_[col];
    const auto r = static_cast<size_t>(row);
    const uint8_t state = StateAt(c, r);
    if (state == kNull) return {};
    if (state == kRawText) return PoolText(c, r);
    if (state == kOverflow) return TBcd{0, true, text::Utf16ToUtf8(PoolText(c, r))};
    switch (c.storage) {
        case kInt: {
            const int64_t v = c.ints.Get(r);
            if (c.kind == ftBoolean) return v != 0;
            if (c.kind == ftBCD)
                return TBcd{v, false,
                            state == kRounded ? text::Utf16ToUtf8(PoolText(c, r)) : std::string()};
            return v;
        }
        case kFloat:
            return c.floats[r];
        case kDate:
            return c.dates[r];
        case kTime:
            return c.times[r];
        case kStamp:
            return c.stamps[r];
        case kText: {
            size_t offset = 0, length = 0;
            SpanOf(c, r, &offset, &length);
            return std::u16string(c.textPool, offset, length);
        }
        case kBytes: {
            size_t offset = 0, length = 0;
            SpanOf(c, r, &offset, &length);
            return TBytes{std::string(c.bytePool, offset, length)};
        }
    }
    return {};
}

// Writes v into slot row of c, inserting a new slot when insert is set. Values of the wrong
// alternative for the column store as null.
void TSnapshot::PutSlot(Column& c, size_t row, const TValue& v, bool insert) {
    uint8_t state = kValue;
    int64_t i = 0;
    double f = 0;
    TDate d;
    TTime t;
    TTimeStamp s;
    uint64_t span = 0;
    if (IsNullValue(v)) {
        state = kNull;
    } else if (const auto* b = std::get_if<TBcd>(&v)) {
        state = b->overflow ? kOverflow : kValue;
        i = b->overflow ? 0 : b->scaled;
        if (!b->exact.empty()) {
            if (!b->overflow) state = kRounded;
            const std::u16string exact = text::Utf8ToUtf16(b->exact);
            span = AddToPool(c, exact.data(), exact.size());
        }
    } else if (const auto* pi = std::get_if<int64_t>(&v)) {
        i = *pi;
        f = static_cast<double>(*pi);
    } else if (const auto* pb = std::get_if<bool>(&v)) {
        i = *pb ? 1 : 0;
    } else if (const auto* pf = std::get_if<double>(&v)) {
        f = *pf;
        i = static_cast<int64_t>(*pf);
    } else if (const auto* pd = std::get_if<TDate>(&v)) {
        d = *pd;
    } else if (const auto* pt = std::get_if<TTime>(&v)) {
        t = *pt;
    } else if (const auto* ps = std::get_if<TTimeStamp>(&v)) {
        s = *ps;
    } else if (const auto* px = std::get_if<std::u16string>(&v)) {
        if (c.storage == kBytes)
            state = kNull;
        else
            span = AddToPool(c, px->data(), px->size());
        if (c.storage != kText && c.storage != kBytes) state = kRawText;
    } else if (const auto* py = std::get_if<TBytes>(&v)) {
        if (c.storage == kBytes)
            span = AddToPool(c, py->data.data(), py->data.size());
        else
            state = kNull;
    }
    PutState(c, row, state, insert);
    switch (c.storage) {
        case kInt:
            c.ints.Put(row, i, insert);
            break;
        case kFloat:
            PutAt(c.floats, row, f, insert);
            break;
        case kDate:
            PutAt(c.dates, row, d, insert);
            break;
        case kTime:
            PutAt(c.times, row, t, insert);
            break;
        case kStamp:
            PutAt(c.stamps, row, s, insert);
            break;
        case kText:
        case kBytes:
            break;
    }
    PutSpan(c, row, span, insert);
    if (insert) ++c.count;
}

void TSnapshot::SetRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row >= rows_) throw std::out_of_range("TSnapshot::SetRow");
    for (size_t i = 0; i < columns_.size() && i < values.size(); ++i)
        PutSlot(columns_[i], static_cast<size_t>(row), values[i], false);
}

void TSnapshot::InsertRow(int row, const std::vector<TValue>& values) {
    if (row < 0 || row > rows_) throw std::out_of_range("TSnapshot::InsertRow");
    for (size_t i = 0; i < columns_.size(); ++i)
        PutSlot(columns_[i], static_cast<size_t>(row), i < values.size() ? values[i] : TValue{},
                true);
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
    for (auto& c : columns_) {
        EraseAt(c.state, r);
        switch (c.storage) {
            case kInt:
                c.ints.Erase(r);
                break;
            case kFloat:
                EraseAt(c.floats, r);
                break;
            case kDate:
                EraseAt(c.dates, r);
                break;
            case kTime:
                EraseAt(c.times, r);
                break;
            case kStamp:
                EraseAt(c.stamps, r);
                break;
            case kText:
            case kBytes:
                break;
        }
        EraseAt(c.spans, r);
        --c.count;
    }
    --rows_;
}

size_t TSnapshot::MemoryUsage() const {
    size_t n = 0;
    for (const auto& c : columns_) {
        n += c.state.capacity() + c.ints.raw.capacity() + c.floats.capacity() * 8 +
             c.dates.capacity() * sizeof(TDate) + c.times.capacity() * sizeof(TTime) +
             c.stamps.capacity() * sizeof(TTimeStamp) + c.textPool.capacity() * 2 +
             c.bytePool.capacity() + c.spans.capacity() * 8;
    }
    return n;
}
