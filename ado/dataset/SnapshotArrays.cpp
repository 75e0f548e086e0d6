/*
 * Puts, widens and erases cells at a given row of a column's arrays; state bytes and text spans
 * appear, filled in for the other rows, only with the first cell that needs one.
 */
#include "ado/dataset/SnapshotArrays.h"

namespace ado::dataset {

void CellStates::Put(size_t row, uint8_t state, Slot slot, size_t count) {
    if (states_.empty()) {
        if (state == kValue) return;
        // The first cell without a value: from now on every cell has its state byte.
        states_.assign(slot == Slot::New ? count : std::max(count, row + 1), kValue);
    }
    PutAt(states_, row, state, slot);
}

void IntArray::WidenTo(uint8_t w) {
    const size_t n = raw_.size() / width_;
    std::vector<uint8_t> wider;
    wider.reserve(std::max(n, reserved_) * w);
    wider.resize(n * w);
    // Get still reads by the old width_, so raw_ and width_ change only after this loop.
    for (size_t i = 0; i < n; ++i) Write(wider.data() + i * w, w, Get(i));
    raw_ = std::move(wider);
    width_ = w;
}

void IntArray::Put(size_t i, int64_t v, Slot slot) {
    // Widening comes first, since the byte offsets below depend on width_.
    Widen(WidthFor(v));
    if (slot == Slot::New)
        raw_.insert(raw_.begin() + static_cast<std::ptrdiff_t>(i * width_), width_, 0);
    Write(raw_.data() + i * width_, width_, v);
}

void IntArray::Erase(size_t i) {
    const auto at = raw_.begin() + static_cast<std::ptrdiff_t>(i * width_);
    raw_.erase(at, at + width_);
}

void SideText::Put(size_t row, std::u16string_view text, Slot slot, size_t count) {
    const uint64_t span = text.empty() ? 0 : pool_.Add(text.data(), text.size());
    if (spans_.empty()) {
        // Span 0 is the empty text; with no spans yet, nothing needs storing.
        if (span == 0) return;
        spans_.assign(slot == Slot::New ? count : std::max(count, row + 1), 0);
    }
    PutAt(spans_, row, span, slot);
}

}  // namespace ado::dataset
