/*
 * Converts a TValue to what a column's storage can hold and picks the storage for a kind. In the
 * fixed-width storages BesideFixed decides the cell's state and the text to keep, while IntOf or
 * FixedOf gives the number. Both parts go to the same row, and the state is returned for the
 * column to record. The pool storages need no second array: their span is the cell.
 */
#include "ado/dataset/SnapshotStorage.h"

#include "text/Cp950.h"

using namespace ado::dataset;

namespace ado::dataset {

namespace {

// The text a value leaves beside a fixed-width value, and its state there. exact holds a
// decimal's text while text refers to it.
uint8_t BesideFixed(const TValue& v, std::u16string& exact, std::u16string_view& text) {
    if (IsNullValue(v) || std::holds_alternative<TBytes>(v)) return kNull;
    if (const auto* b = std::get_if<TBcd>(&v)) {
        // text is only a view, so the converted string must live in the caller's exact until
        // side_.Put has copied it.
        if (!b->exact.empty()) text = exact = text::Utf8ToUtf16(b->exact);
        return BcdState(*b);
    }
    if (const auto* s = std::get_if<std::u16string>(&v)) {
        text = *s;
        return kRawText;
    }
    return kValue;
}

int64_t IntOf(const TValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const auto* f = std::get_if<double>(&v)) return static_cast<int64_t>(*f);
    // An overflowed decimal is read back from its text; the 0 just fills the slot.
    if (const auto* d = std::get_if<TBcd>(&v)) return d->overflow ? 0 : d->scaled;
    return 0;
}

template <class T>
T FixedOf(const TValue& v) {
    if constexpr (std::is_same_v<T, double>) {
        // A float column takes integers as well: 3 is stored as 3.0.
        if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    }
    if (const auto* p = std::get_if<T>(&v)) return *p;
    return T{};
}

}  // namespace

std::string Utf8Of(std::u16string_view text) { return text::Utf16ToUtf8(std::u16string(text)); }

uint8_t IntStorage::Put(size_t row, const TValue& v, Slot slot, size_t count) {
    std::u16string exact;
    std::u16string_view text;
    const uint8_t state = BesideFixed(v, exact, text);
    ints_.Put(row, IntOf(v), slot);
    // Runs without text too: an empty one sets the span to 0, so a number put over raw text drops
    // that text from the cell.
    side_.Put(row, text, slot, count);
    return state;
}

template <class T>
uint8_t FixedStorage<T>::Put(size_t row, const TValue& v, Slot slot, size_t count) {
    std::u16string exact;
    std::u16string_view text;
    const uint8_t state = BesideFixed(v, exact, text);
    PutAt(values_, row, FixedOf<T>(v), slot);
    side_.Put(row, text, slot, count);
    return state;
}

// Text of the other pool kind stores as null; a decimal keeps its exact text as the cell's.
template <class Char>
uint8_t PoolStorage<Char>::Put(size_t row, const TValue& v, Slot slot, size_t) {
    constexpr bool kText = std::is_same_v<Char, char16_t>;
    uint8_t state = kValue;
    uint64_t span = 0;
    // The type refused here is bytes in a text column and text in a bytes column.
    if (IsNullValue(v) ||
        std::holds_alternative<std::conditional_t<kText, TBytes, std::u16string>>(v)) {
        state = kNull;
    } else if (const auto* b = std::get_if<TBcd>(&v)) {
        state = BcdState(*b);
        if (!b->exact.empty()) {
            if constexpr (kText) {
                const std::u16string exact = text::Utf8ToUtf16(b->exact);
                span = pool_.Add(exact.data(), exact.size());
            } else {
                span = pool_.Add(b->exact.data(), b->exact.size());
            }
        }
    } else if constexpr (kText) {
        if (const auto* s = std::get_if<std::u16string>(&v)) span = pool_.Add(s->data(), s->size());
    } else {
        if (const auto* y = std::get_if<TBytes>(&v))
            span = pool_.Add(y->data.data(), y->data.size());
    }
    // A replaced cell only gets a new span; its old characters stay in the pool, which just grows.
    PutAt(spans_, row, span, slot);
    return state;
}

// Put is defined in this source while the header declares these instantiations extern, so each
// storage type must be listed here to link.
template class FixedStorage<double>;
template class FixedStorage<TDate>;
template class FixedStorage<TTime>;
template class FixedStorage<TTimeStamp>;
template class PoolStorage<char16_t>;
template class PoolStorage<char>;

ColumnStorage StorageFor(TFieldType t) {
    switch (t) {
        case ftFloat:
            return FloatStorage();
        case ftDate:
            return DateStorage();
        case ftTime:
            return TimeStorage();
        case ftDateTime:
            return StampStorage();
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
        case ftMemo:
        case ftWideMemo:
        case ftGuid:
            return TextStorage();
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return BytesStorage();
        default:
            // ftBoolean and ftBCD land here as well; the storage keeps t so that Value can return
            // a bool or a TBcd instead of an integer.
            return IntStorage(t);
    }
}

}  // namespace ado::dataset
