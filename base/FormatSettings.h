#pragma once

#include <string>

// The session's regional formats, which every conversion between a field value and its text
// takes its separators, digits and patterns from (never the C library's locale). The GUI layer
// fills the global once at start-up from the session's locale; the defaults are those of the C
// locale, with numeric dates.
// Date and time patterns use the letters y, M, d, H, h, m, s, z and AP/ap as in Qt's QLocale
// patterns; quoted text in '...' is literal, every other character a separator.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    // Held for completeness: values are shown without grouping and typed without it.
    char16_t ThousandSeparator = u',';
    // The locale's digit zero; the other nine follow it, as in every Unicode digit set. Values
    // are shown in these digits; typed text may use them or ASCII digits.
    char32_t ZeroDigit = U'0';
    // The first separators of the short date and the long time pattern.
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat = u"yyyy-MM-dd";
    std::u16string LongDateFormat = u"dddd, d MMMM yyyy";
    std::u16string ShortTimeFormat = u"HH:mm";
    std::u16string LongTimeFormat = u"HH:mm:ss";
    std::u16string TimeAMString = u"AM";
    std::u16string TimePMString = u"PM";
    std::u16string TrueString = u"True";
    std::u16string FalseString = u"False";
};

extern TFormatSettings FormatSettings;
