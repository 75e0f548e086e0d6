// The ASCII rules: only A-Z fold, and each trim takes its own set of units and no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Ascii.h"

namespace {

TEST(Ascii, LowerFoldsOnlyAToZ) {
    for (int c = 0; c < 0x10000; ++c) {
        const char16_t u = static_cast<char16_t>(c);
        const char16_t expected = c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : u;
        ASSERT_EQ(text::LowerAscii(u), expected) << "U+" << std::hex << c;
    }
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : b;
        ASSERT_EQ(text::LowerAscii(b), expected) << "byte " << c;
    }
    EXPECT_EQ(text::LowerAscii(std::string("MSDASQL.1 [Ab]@`\xC4")), "msdasql.1 [ab]@`\xC4");
    EXPECT_EQ(text::LowerAscii(std::u16string(u"\u00C4\u0130IBMDA400")), u"\u00C4\u0130ibmda400");
}

TEST(Ascii, EqualsIgnoringAsciiCase) {
    struct Case {
        std::u16string a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {u"ID", u"id", true},
        {u"Name_1", u"nAME_1", true},
        {u"", u"", true},
        {u"id", u"ids", false},
        {u"ids", u"id", false},
        {u"\u00C4", u"\u00E4", false},  // beyond ASCII, letters are told apart
        {u"@", u"`", false},            // the units next to A-Z and a-z do not fold
        {u"[", u"{", false},
        {std::u16string(u"a\0b", 3), std::u16string(u"A\0B", 3), true},
        {std::u16string(u"a\0b", 3), u"a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(text::EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
    }
}

// Which units each trim takes from the ends, and that it never takes one from inside.
TEST(Ascii, EachTrimTakesItsOwnUnits) {
    for (int c = 0; c < 256; ++c) {
        const std::string u(1, static_cast<char>(c));
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        const bool control = c <= 32;
        EXPECT_EQ(text::TrimBlanksAndLineBreaks(u + u + "x" + u + "y" + u),
                  blank ? "x" + u + "y" : u + u + "x" + u + "y" + u)
            << "byte " << c;
        EXPECT_EQ(text::TrimControlsAndSpaces(u + "x" + u + "y" + u + u),
                  control ? "x" + u + "y" : u + "x" + u + "y" + u + u)
            << "byte " << c;
        EXPECT_EQ(text::IsBlankOrLineBreak(static_cast<char>(c)), blank) << "byte " << c;
        EXPECT_EQ(text::IsControlOrSpace(static_cast<char>(c)), control) << "byte " << c;
        EXPECT_EQ(text::IsAscii("x" + u + "y"), c < 0x80) << "byte " << c;
    }
    EXPECT_TRUE(text::IsAscii(std::string()));
    EXPECT_TRUE(text::IsAscii(std::u16string(u"x")));
    EXPECT_FALSE(text::IsAscii(std::u16string(u"x")));
    EXPECT_FALSE(text::IsAscii(std::u16string(u"測")));
    EXPECT_EQ(text::TrimBlanksAndLineBreaks(std::u16string(u" \u3000\u00A0x\t\r\n")),
              u"\u3000\u00A0x");
    EXPECT_EQ(text::TrimControlsAndSpaces(std::u16string(u"\u0001\u0085x\u00A0 ")),
              u"\u0085x\u00A0");
    EXPECT_EQ(text::TrimBlanksAndLineBreaks(std::string(" \t\r\n")), "");
    EXPECT_EQ(text::TrimControlsAndSpaces(std::string("\0\x1F ", 3)), "");
    EXPECT_EQ(text::TrimControlsAndSpaces(std::string()), "");
}

}  // namespace
