#pragma once

// ASCII rules of keywords, names and the blanks around them: only A-Z fold, whatever the
// session's locale, so that a name compares the same in every session. Each works on 8-bit and
// UTF-16 text alike.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

// A-Z to a-z; every other unit as it is.
template <std::integral C>
constexpr C LowerAscii(C c) {
    return c >= C('A') && c <= C('Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <class C>
std::basic_string<C> LowerAscii(std::basic_string<C> s) {
    for (auto& c : s) c = LowerAscii(c);
    return s;
}

// Equal but for the case of A-Z.
template <class C>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<C> a, std::basic_string_view<C> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

template <class C>
bool EqualsIgnoringAsciiCase(const std::basic_string<C>& a, const std::basic_string<C>& b) {
    return EqualsIgnoringAsciiCase(std::basic_string_view<C>(a), std::basic_string_view<C>(b));
}

// Whether s holds word at pos, but for the case of A-Z; an empty word is never found.
template <class C>
constexpr bool HasAtIgnoringAsciiCase(std::basic_string_view<C> s, std::size_t pos,
                                      std::basic_string_view<C> word) {
    return !word.empty() && pos <= s.size() && s.size() - pos >= word.size() &&
           EqualsIgnoringAsciiCase(s.substr(pos, word.size()), word);
}

// Whether every unit of s is below 0x80: text that every character set a client uses (UTF-8,
// Big5, the Latin ones) reads alike.
template <class C>
constexpr bool IsAscii(std::basic_string_view<C> s) {
    // Every unit looked at, without a branch each: asked of every cell of a text column.
    std::make_unsigned_t<C> any = 0;
    for (C c : s) any |= static_cast<std::make_unsigned_t<C>>(c);
    return any < 0x80;
}

template <class C>
bool IsAscii(const std::basic_string<C>& s) {
    return IsAscii(std::basic_string_view<C>(s));
}

// Space, tab, CR and LF: the blanks between the parts of connection strings and provider files.
template <std::integral C>
constexpr bool IsBlankOrLineBreak(C c) {
    return c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n');
}

// s without the units at either end that drop takes.
template <class C, class Drop>
std::basic_string<C> TrimEnds(const std::basic_string<C>& s, Drop drop) {
    std::size_t b = 0, e = s.size();
    while (b < e && drop(s[b])) ++b;
    while (e > b && drop(s[e - 1])) --e;
    return s.substr(b, e - b);
}

template <class C>
std::basic_string<C> TrimBlanksAndLineBreaks(const std::basic_string<C>& s) {
    return TrimEnds(s, [](C c) { return IsBlankOrLineBreak(c); });
}

// The units 0 to 32: every control character below the space, and the space. DEL and the bytes
// above it stay, so a double-byte character is never split.
template <std::integral C>
constexpr bool IsControlOrSpace(C c) {
    return static_cast<std::make_unsigned_t<C>>(c) <= 32;
}

template <class C>
std::basic_string<C> TrimControlsAndSpaces(const std::basic_string<C>& s) {
    return TrimEnds(s, [](C c) { return IsControlOrSpace(c); });
}

}  // namespace text
