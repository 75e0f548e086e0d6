// Prints the regional formats that the program reads from each locale Qt knows: a header
// line naming the settings, then one line per distinct set (the first locale's name, then the
// settings; tab-separated UTF-8). fuzz/locales.tsv is this output; the field-text fuzz target
// runs through it, and a test keeps it current.

#include <QLocale>
#include <cstdio>
#include <set>
#include <string>

#include "base/FormatSettings.h"
#include "text/Cp950.h"
#include "vcl/LocaleFormats.h"

namespace {

std::u16string Char(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace

int main() {
    std::printf(
        "name\tDecimalSeparator\tThousandSeparator\tZeroDigit\tDateSeparator\tTimeSeparator\t"
        "ShortDateFormat\tLongDateFormat\tShortTimeFormat\tLongTimeFormat\tTimeAMString\t"
        "TimePMString\tTrueString\tFalseString\n");
    std::set<std::string> seen;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const TFormatSettings f = vcl::FormatSettingsOf(locale);
        const std::u16string tab = u"\t";
        const std::string line = text::Utf16ToUtf8(
            Char(f.DecimalSeparator) + tab + Char(f.ThousandSeparator) + tab + Char(f.ZeroDigit) +
            tab + Char(f.DateSeparator) + tab + Char(f.TimeSeparator) + tab + f.ShortDateFormat +
            tab + f.LongDateFormat + tab + f.ShortTimeFormat + tab + f.LongTimeFormat + tab +
            f.TimeAMString + tab + f.TimePMString + tab + f.TrueString + tab + f.FalseString);
        if (!seen.insert(line).second) continue;
        std::printf("%s\t%s\n", locale.name().toUtf8().constData(), line.c_str());
    }
    return 0;
}
