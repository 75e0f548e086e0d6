#pragma once

#include <string>

// Regional formats used to show and parse field values. The GUI layer fills the global from the
// session's locale at start-up. The defaults are numeric ("." and ",", ISO dates, 24-hour
// times); a session in the C locale keeps the date and time ones, as its own date spells the
// month.
// Date and time patterns use the letters y, M, d, H, h, m, s, z and AP/ap as in Qt's QLocale
// patterns; quoted text in '...' is literal.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
    std::u16string ShortDateFormat = u"yyyy-MM-dd";
    std::u16string LongTimeFormat = u"HH:mm:ss";
    std::u16string TimeAMString = u"AM";
    std::u16string TimePMString = u"PM";
    std::u16string TrueString = u"True";
    std::u16string FalseString = u"False";
};

extern TFormatSettings FormatSettings;
