#pragma once

#include <string>

// Conversion between 8-bit text in the program's ANSI code page (950, Traditional Chinese Big5
// as Microsoft defines it) and UTF-16.
namespace text {

// Every byte sequence maps as code page 950 defines it; invalid or unassigned sequences become
// the converter's replacement character. Never throws for any input.
std::u16string Cp950ToUtf16(const std::string& bytes);

// Characters that code page 950 cannot hold become the close character its table names for them
// (best fit: "é" becomes "e"), else one "?" each; none is dropped. Never throws for any input.
std::string Utf16ToCp950(const std::u16string& wide);

// UTF-8 <-> UTF-16 helpers for messages and tests; ill-formed input becomes U+FFFD / "?".
std::string Utf16ToUtf8(const std::u16string& wide);
std::u16string Utf8ToUtf16(const std::string& utf8);

}  // namespace text

// The system's conversions, as the window and the data-access layer call them.
std::u16string AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::u16string& text);
