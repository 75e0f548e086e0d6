#pragma once

// UTF-16 units and the characters they make: a high surrogate followed by a low one is one
// character outside the 16-bit range; any other unit, a lone surrogate included, is one of its
// own.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Units of the character at i: 2 for a surrogate pair, else 1.
inline std::size_t UnitsAt(std::u16string_view s, std::size_t i) {
    return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

// The character at i.
inline char32_t CodePointAt(std::u16string_view s, std::size_t i) {
    if (UnitsAt(s, i) == 1) return s[i];
    return 0x10000 + ((char32_t{s[i]} - 0xD800) << 10) + (char32_t{s[i + 1]} - 0xDC00);
}

// c as one unit, or as a surrogate pair beyond the 16-bit range.
inline void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Characters, as a database counts them: a surrogate pair is one.
inline std::size_t CharacterCount(std::u16string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += UnitsAt(s, i)) ++n;
    return n;
}

// The first count characters of s, never half of a pair.
inline std::u16string_view FirstCharacters(std::u16string_view s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < s.size(); ++n) i += UnitsAt(s, i);
    return s.substr(0, i);
}

// Whether every surrogate is half of a pair.
inline bool IsWellFormed(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); i += UnitsAt(s, i))
        if (IsSurrogate(s[i]) && UnitsAt(s, i) == 1) return false;
    return true;
}

}  // namespace text
