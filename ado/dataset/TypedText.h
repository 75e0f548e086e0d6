#pragma once

// Reading typed text, shared by the parsers of the field kinds (FieldText.cpp defines these).

#include <cstddef>
#include <string>

#include "ado/dataset/FieldDef.h"

namespace ado::dataset {

// A text the field kind refuses, named as "integer", "date", ...; ParseFieldText words the
// message with the field's name and the text as typed.
[[noreturn]] void Invalid(const char* kind);
// A number beyond the field's range, low to high as the message shows them.
[[noreturn]] void OutOfRange(const std::string& low, const std::string& high);

bool IsBlank(char16_t c);
std::u16string Trim(const std::u16string& s);
bool IsDigit(char16_t c);
// Marks that only steer the direction of text, as right-to-left locales put them around signs.
bool IsDirectionMark(char16_t c);
// Whether text at pos starts with word, ignoring the case of ASCII letters.
bool StartsWithNoCase(const std::u16string& text, size_t pos, const std::u16string& word);

}  // namespace ado::dataset
