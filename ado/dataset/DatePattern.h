#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ado::dataset {

// What one piece of a date or time pattern ("yyyy/MM/dd", "h:mm:ss AP") stands for.
enum class DatePart {
    Separator,  // a run of one character that is no pattern letter, shown as it is
    Quoted,     // text in single quotes, shown without them ("''" is one quote)
    Year,       // y
    Month,      // M
    Day,        // d
    Hour24,     // H
    Hour12,     // h: 1-12 where the pattern has an am/pm marker, else 0-23
    Minute,     // m
    Second,     // s
    Fraction,   // z: milliseconds
    TimeZone,   // t
    AmPm,       // "AP", "ap" (either letter in either case)
};

struct DatePatternToken {
    DatePart part = DatePart::Separator;
    int width = 0;        // characters of the run: "yy" 2, "--" 2, the marker 2; quoted text 0
    std::u16string text;  // the run as written, a quoted text without its quotes

    bool operator==(const DatePatternToken&) const = default;
};

// The pieces of a QLocale-style pattern, as the dates and times are shown and read by it.
// Every character belongs to one piece; a quote left open runs to the end.
std::vector<DatePatternToken> TokenizeDatePattern(std::u16string_view pattern);

}  // namespace ado::dataset
