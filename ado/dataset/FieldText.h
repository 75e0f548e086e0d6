#pragma once

#include <string>
#include <string_view>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

// Display text of one value of a field kind, as TField::DisplayText shows it.
std::u16string FormatFieldValue(const TFieldDef& def, const TValue& value);
// Edit text of one value (blob kinds give their text / empty).
std::u16string FieldEditText(const TFieldDef& def, const TValue& value);
// Parses typed text for a field kind in the regional formats; throws EDatabaseError with the
// conversion message. An empty text makes a non-text value null; text is cut to def.Size.
TValue ParseFieldText(const TFieldDef& def, const std::u16string& text);
// Whether the cell editor of a field takes a typed character: integers digits and signs,
// floating point also "E", "e" and the decimal separator, decimals also the decimal separator.
bool FieldAcceptsChar(const TFieldDef& def, char16_t c);

}  // namespace ado::dataset
