/*
 * Splits a date or time pattern into tokens in one pass from left to right. Each step tries quoted
 * text first, then the two-letter AM/PM marker, and otherwise takes a run of one repeated
 * character, which PartOf classifies. The order matters, since PartOf would turn the marker's
 * letters into separators.
 */
#include "ado/dataset/DatePattern.h"

namespace ado::dataset {

namespace {

// The part a letter stands for; any other character is a separator.
DatePart PartOf(char16_t c) {
    switch (c) {
        case u'y':
            return DatePart::Year;
        case u'M':
            return DatePart::Month;
        case u'd':
            return DatePart::Day;
        case u'H':
            return DatePart::Hour24;
        case u'h':
            return DatePart::Hour12;
        case u'm':
            return DatePart::Minute;
        case u's':
            return DatePart::Second;
        case u'z':
            return DatePart::Fraction;
        case u't':
            return DatePart::TimeZone;
        default:
            return DatePart::Separator;
    }
}

}  // namespace

std::vector<DatePatternToken> TokenizeDatePattern(std::u16string_view pattern) {
    std::vector<DatePatternToken> tokens;
    size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        // Length of the run of c that starts at i: "yyyy/MM" gives runs of 4, 1 and 2.
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        if (c == u'\'') {
            size_t end = pattern.find(u'\'', i + 1);
            // With no closing quote, i becomes size + 1 below, which ends the loop.
            if (end == std::u16string_view::npos) end = pattern.size();
            const std::u16string_view quoted =
                end == i + 1 ? std::u16string_view(u"'") : pattern.substr(i + 1, end - i - 1);
            tokens.push_back({DatePart::Quoted, 0, std::u16string(quoted)});
            i = end + 1;
            continue;
        }
        // The marker is exactly two letters: "AAP" is the text "AA" and then "P".
        if ((c == u'A' || c == u'a') && i + 1 < pattern.size() &&
            (pattern[i + 1] == u'P' || pattern[i + 1] == u'p')) {
            tokens.push_back({DatePart::AmPm, 2, std::u16string(pattern.substr(i, 2))});
            i += 2;
            continue;
        }
        // A letter unknown to PartOf keeps its whole run as text, so "AA" becomes one separator of
        // width 2.
        tokens.push_back({PartOf(c), static_cast<int>(n), std::u16string(n, c)});
        i += n;
    }
    return tokens;
}

}  // namespace ado::dataset
