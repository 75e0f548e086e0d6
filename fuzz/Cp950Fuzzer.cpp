// Code page 950 both ways, and the UTF-8 helpers beside it.
//   - Every byte string converts without failing.
//   - Every valid sequence (single bytes 0x00-0x80 and 0xFF, assigned double-byte characters)
//     converts to one character that converts back to the same bytes; the table's ten
//     duplicates convert back to the character's other sequence.
//   - Converting Unicode text drops nothing: each character becomes one code page 950
//     character (itself, a close one or "?"), the same within a text as alone.
//   - Well-formed UTF-16 survives UTF-8 and back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "text/Cp950.h"

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

// Sequences that the table maps to a character whose own sequence is another one.
bool IsDuplicate(const std::string& pair) {
    static const char* const kDuplicates[] = {"\xA2\xA4", "\xA2\xA5", "\xA2\xA6", "\xA2\xA7",
                                              "\xA2\xCC", "\xA2\xCE", "\xF9\xFA", "\xF9\xFB",
                                              "\xF9\xFC", "\xF9\xFD"};
    for (const char* d : kDuplicates)
        if (pair == d) return true;
    return false;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text cut into characters: a surrogate pair is one, a lone surrogate one too.
std::u16string NextCharacter(const std::u16string& text, size_t& i) {
    size_t n =
        IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    std::u16string c = text.substr(i, n);
    i += n;
    return c;
}

// Whether the bytes are exactly one code page 950 character.
bool IsOneCharacter(const std::string& bytes) {
    if (bytes.size() == 1) return !IsLead(static_cast<unsigned char>(bytes[0]));
    return bytes.size() == 2 && IsLead(static_cast<unsigned char>(bytes[0])) &&
           IsTrail(static_cast<unsigned char>(bytes[1]));
}

void CheckBytes(const std::string& bytes) {
    (void)text::Cp950ToUtf16(bytes);
    // The valid sequences of the input, each checked and then all together.
    std::string valid;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::string seq;
        if (!IsLead(c)) {
            seq = bytes.substr(i, 1);
        } else if (i + 1 < bytes.size() && IsTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            seq = bytes.substr(i++, 2);
        } else {
            continue;
        }
        const std::u16string wide = text::Cp950ToUtf16(seq);
        if (seq.size() == 2 && wide == u"\uFFFD") continue;  // unassigned
        FUZZ_CHECK(wide.size() == 1,
                   "sequence " + fuzz::Escaped(seq) + " gives " + fuzz::Escaped(wide));
        const std::string back = text::Utf16ToCp950(wide);
        if (IsDuplicate(seq)) {
            FUZZ_CHECK(back != seq && text::Cp950ToUtf16(back) == wide,
                       "duplicate " + fuzz::Escaped(seq) + " comes back as " + fuzz::Escaped(back));
        } else {
            FUZZ_CHECK(back == seq, "sequence " + fuzz::Escaped(seq) + " -> " +
                                        fuzz::Escaped(wide) + " -> " + fuzz::Escaped(back));
            valid += seq;
        }
    }
    const std::u16string wide = text::Cp950ToUtf16(valid);
    FUZZ_CHECK(text::Utf16ToCp950(wide) == valid, "text " + fuzz::Escaped(valid) + " -> " +
                                                      fuzz::Escaped(wide) + " -> " +
                                                      fuzz::Escaped(text::Utf16ToCp950(wide)));
}

void CheckUnicode(const std::u16string& wide) {
    const std::string whole = text::Utf16ToCp950(wide);
    std::string pieces;
    bool wellFormed = true;
    for (size_t i = 0; i < wide.size();) {
        const std::u16string c = NextCharacter(wide, i);
        if (IsHighSurrogate(c[0]) != (c.size() == 2) || IsLowSurrogate(c[0])) wellFormed = false;
        const std::string bytes = text::Utf16ToCp950(c);
        FUZZ_CHECK(IsOneCharacter(bytes), "character " + fuzz::Escaped(c) + " becomes " +
                                              fuzz::Escaped(bytes) + " (not one character)");
        // A character the code page holds comes back as itself.
        const std::u16string back = text::Cp950ToUtf16(bytes);
        if (back != c)
            FUZZ_CHECK(text::Utf16ToCp950(back) == bytes,
                       "character " + fuzz::Escaped(c) + " becomes " + fuzz::Escaped(bytes) +
                           ", which reads as " + fuzz::Escaped(back));
        pieces += bytes;
    }
    FUZZ_CHECK(whole == pieces, "text " + fuzz::Escaped(wide) + " becomes " + fuzz::Escaped(whole) +
                                    ", its characters one by one " + fuzz::Escaped(pieces));
    if (wellFormed) {
        const std::string utf8 = text::Utf16ToUtf8(wide);
        FUZZ_CHECK(text::Utf8ToUtf16(utf8) == wide, "UTF-8 of " + fuzz::Escaped(wide) +
                                                        " reads back as " +
                                                        fuzz::Escaped(text::Utf8ToUtf16(utf8)));
    }
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckBytes(bytes);
    CheckUnicode(fuzz::Units(bytes));
    (void)text::Utf8ToUtf16(bytes);
}
