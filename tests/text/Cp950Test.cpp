/*
 * Checks the code page 950 conversions in both directions, and UTF-8 against UTF-16. A
 * parameterized table fixes exact results for AnsiToWide, while separate tests cover malformed
 * bytes, characters the code page lacks, and long input. Where the exact replacement may vary, the
 * tests check only that the neighbouring text survives.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/Cp950.h"

namespace {

struct ToWideCase {
    const char* name;
    std::string bytes;
    std::u16string wide;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ToWideCase; a failure then prints the case's name.
void PrintTo(const ToWideCase& c, std::ostream* os) { *os << c.name; }

class Cp950ToWide : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(Cp950ToWide, MapsAsCodePage950) { EXPECT_EQ(AnsiToWide(GetParam().bytes), GetParam().wide); }

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp950ToWide,
    ::testing::Values(
        ToWideCase{"Ascii", "select * from T\r\n", u"select * from T\r\n"},
        ToWideCase{"Caption", "\xB1\xD2\xB0\xCA\xC4\xB5\xA7\x69", u"\u555F\u52D5\u8B66\u544A"},
        ToWideCase{"EuroSign", "\xA3\xE1", u"\u20AC"},
        ToWideCase{"TrailByteAt", "\xA4\x40", u"\u4E00"},
        // The user-defined ranges map to private use, as the system's table does.
        ToWideCase{"UserDefinedToPrivateUse", "\xFA\x40", u"\uE000"},
        ToWideCase{"Byte80", "\x80", u"\u0080"},
        ToWideCase{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Cp950, InvalidSequencesBecomeReplacementsWithoutCuttingTheRest) {
    // A lead byte followed by a byte that cannot trail it, and a lead byte at the very end.
    const std::u16string w = AnsiToWide("x\xA4\x30y\xA4");
    // At least x, 0, y and one mark for the final lead byte; how many marks the first bad pair
    // yields is left open.
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w.front(), u'x');
    EXPECT_NE(w.find(u'y'), std::u16string::npos);
    EXPECT_NE(w.find(u'0'), std::u16string::npos);
    // Either replacement character is accepted.
    EXPECT_TRUE(w.back() == u'\uFFFD' || w.back() == u'\u001A');
}

TEST(Cp950, WideToAnsiBestFitsOrReplacesWhatBig5CannotHold) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {u"\u4E2D\u6587", "\xA4\xA4\xA4\xE5"},
        {u"", ""},
        // Best fit where the table has a close character.
        {u"caf\u00E9", "cafe"},
        {u"\u00C5ngstr\u00F6m", "Angstrom"},
        {u"x\u00B2", "x2"},
        {u"soft\u00ADhyphen", "soft-hyphen"},
        // The rest become one "?" each, invisible characters too.
        {u"a\u200Bb", "a?b"},
        {u"\uFEFFx", "?x"},
        {u"a\u2060\u200Db", "a??b"},
        {u"[\U0001F600]", "[?]"},
        {std::u16string(u"[\xD800]", 3), "[?]"},
    };
    for (const auto& c : cases) EXPECT_EQ(WideToAnsi(c.wide), c.bytes) << text::Utf16ToUtf8(c.wide);
}

// The brackets show a loss: "[" and "]" alone make two bytes, so three or more mean the character
// left something between them. Surrogates are skipped, as half a pair is no character.
TEST(Cp950, WideToAnsiDropsNoCharacter) {
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string wide = {u'[', static_cast<char16_t>(c), u']'};
        const std::string bytes = WideToAnsi(wide);
        ASSERT_GE(bytes.size(), 3u) << "U+" << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(bytes.front(), '[');
        ASSERT_EQ(bytes.back(), ']');
    }
}

// Each round adds three bytes that become two units, hence 200000. Because three divides no power
// of two, converting in blocks of, say, 4096 bytes would cut a double-byte character (4096 = 3 *
// 1365 + 1).
TEST(Cp950, LargeTextConvertsWhole) {
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "\xA4\xA4z";
    const std::u16string w = AnsiToWide(big);
    ASSERT_EQ(w.size(), 200000u);
    EXPECT_EQ(WideToAnsi(w), big);
}

// U+20000 takes two units in UTF-16 and four bytes in UTF-8, so the pair must be joined and split
// again.
TEST(Utf8, RoundTripsOutsideBmp) {
    const std::u16string w = u"\u4E2D\U00020000x";
    EXPECT_EQ(text::Utf8ToUtf16(text::Utf16ToUtf8(w)), w);
}

}  // namespace
