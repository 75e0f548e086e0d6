// UTF-16 characters: a pair is one character, a lone surrogate one of its own, and no cut or
// count ever splits a pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/Utf16.h"

namespace {

TEST(Utf16, EveryCodePointThroughItsUnits) {
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x20000 ? 1 : 0x3FF)) {
        if (text::IsSurrogate(c)) continue;
        std::u16string units;
        text::AppendCodePoint(units, c);
        ASSERT_EQ(units.size(), c < 0x10000 ? 1u : 2u) << std::hex << uint32_t(c);
        ASSERT_EQ(text::UnitsAt(units, 0), units.size()) << std::hex << uint32_t(c);
        ASSERT_EQ(uint32_t(text::CodePointAt(units, 0)), uint32_t(c)) << std::hex << uint32_t(c);
        ASSERT_TRUE(text::IsWellFormed(units)) << std::hex << uint32_t(c);
    }
}

TEST(Utf16, CountsCutsAndChecksByCharacters) {
    struct Case {
        std::u16string s;
        size_t characters;
        std::u16string firstTwo;
        bool wellFormed;
    };
    const std::vector<Case> cases = {
        {u"", 0, u"", true},
        {u"abc", 3, u"ab", true},
        {u"\U0002000B\u4e2d\U0001F600", 3, u"\U0002000B\u4e2d", true},
        {u"a\U0001F600b", 3, u"a\U0001F600", true},
        {u"\xD83D", 1, u"\xD83D", false},              // a high half at the end
        {u"\xD83Dx\xDE00", 3, u"\xD83Dx", false},      // halves apart
        {u"\xDE00\xD83D", 2, u"\xDE00\xD83D", false},  // in the wrong order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::CharacterCount(c.s), c.characters) << c.s.size();
        EXPECT_EQ(std::u16string(text::FirstCharacters(c.s, 2)), c.firstTwo) << c.s.size();
        EXPECT_EQ(text::IsWellFormed(c.s), c.wellFormed) << c.s.size();
    }
}

}  // namespace
