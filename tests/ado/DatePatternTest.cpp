// The pieces of the date and time patterns, which both showing and reading a date walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ado/dataset/DatePattern.h"
#include "text/Cp950.h"

namespace {

using ado::dataset::DatePart;
using ado::dataset::DatePatternToken;
using ado::dataset::TokenizeDatePattern;

std::string Letter(DatePart part) {
    switch (part) {
        case DatePart::Year:
            return "y";
        case DatePart::Month:
            return "M";
        case DatePart::Day:
            return "d";
        case DatePart::Hour24:
            return "H";
        case DatePart::Hour12:
            return "h";
        case DatePart::Minute:
            return "m";
        case DatePart::Second:
            return "s";
        case DatePart::Fraction:
            return "z";
        case DatePart::TimeZone:
            return "t";
        default:
            return "?";
    }
}

// "y4 [/] M2 {de} AP": a field by its letter and width, a separator run in brackets, quoted
// text in braces, the am/pm marker as AP.
std::string Describe(const std::vector<DatePatternToken>& tokens) {
    std::string out;
    for (const DatePatternToken& t : tokens) {
        if (!out.empty()) out += ' ';
        const std::string text = text::Utf16ToUtf8(t.text);
        switch (t.part) {
            case DatePart::Separator:
                out += "[" + text + "]";
                break;
            case DatePart::Quoted:
                out += "{" + text + "}";
                break;
            case DatePart::AmPm:
                out += "AP";
                break;
            default:
                out += Letter(t.part) + std::to_string(t.width);
                break;
        }
    }
    return out;
}

TEST(TokenizeDatePattern, Pieces) {
    struct Case {
        std::u16string pattern;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {u"", ""},
        {u"yyyy/MM/dd", "y4 [/] M2 [/] d2"},
        {u"d.M.yy.", "d1 [.] M1 [.] y2 [.]"},
        {u"yyyyy MMMM dddd", "y5 [ ] M4 [ ] d4"},
        {u"d\u200f/M\u200f/yyyy", "d1 [\u200f] [/] M1 [\u200f] [/] y4"},
        {u"HH:mm:ss", "H2 [:] m2 [:] s2"},
        {u"h:mm:ss AP", "h1 [:] m2 [:] s2 [ ] AP"},
        {u"APh:mm:ss", "AP h1 [:] m2 [:] s2"},
        {u"hh:mm:ss.zzz t", "h2 [:] m2 [:] s2 [.] z3 [ ] t1"},
        // Either letter of the marker in either case; exactly two letters make it.
        {u"ap Ap aP", "AP [ ] AP [ ] AP"},
        {u"AAP a A", "[AA] [P] [ ] [a] [ ] [A]"},
        {u"APP", "AP [P]"},
        // Quoted text: letters in it are text; two quotes are one; an open quote runs to the end.
        {u"HH 'h' mm 'min' ss 's'", "H2 [ ] {h} [ ] m2 [ ] {min} [ ] s2 [ ] {s}"},
        {u"H-'a' 'horo' 'kaj' m:ss", "H1 [-] {a} [ ] {horo} [ ] {kaj} [ ] m1 [:] s2"},
        {u"d.MM.yy '\u0433'.", "d1 [.] M2 [.] y2 [ ] {\u0433} [.]"},
        {u"'it''s'", "{it} {s}"},
        {u"h''mm", "h1 {'} m2"},
        {u"h 'open", "h1 [ ] {open}"},
        {u"h'", "h1 {'}"},
        {u"xx--q", "[xx] [--] [q]"},
    };
    for (const Case& c : cases) {
        const std::vector<DatePatternToken> tokens = TokenizeDatePattern(c.pattern);
        EXPECT_EQ(Describe(tokens), c.expected) << text::Utf16ToUtf8(c.pattern);
        // Outside quotes every character is in exactly one piece, in order.
        if (c.pattern.find(u'\'') == std::u16string::npos) {
            std::u16string joined;
            for (const DatePatternToken& t : tokens) {
                EXPECT_EQ(t.text.size(), static_cast<size_t>(t.width))
                    << text::Utf16ToUtf8(c.pattern);
                joined += t.text;
            }
            EXPECT_EQ(joined, c.pattern);
        }
    }
}

}  // namespace
