/*
 * Reads a cell kept as text: an overflowed decimal becomes a TBcd with scaled 0, raw text a
 * string.
 */
#include "ado/dataset/SnapshotColumn.h"

namespace ado::dataset {

TValue SnapshotColumn::TextValue(size_t row, uint8_t state) const {
    const std::u16string_view text =
        std::visit([row](const auto& s) { return s.Text(row); }, storage_);
    if (state == kOverflow) return TBcd{0, true, Utf8Of(text)};
    return std::u16string(text);
}

}  // namespace ado::dataset
