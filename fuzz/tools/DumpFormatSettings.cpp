// Prints the regional formats that the program reads from each locale Qt knows: one line per
// distinct set (the first locale's name, then decimal separator, thousand separator, short date,
// long time, AM and PM text; tab-separated UTF-8). fuzz/locales.tsv is this output; the
// field-text fuzz target runs through it, and a test keeps it current.

#include <QLocale>
#include <cstdio>
#include <set>
#include <string>

#include "ado/FormatSettings.h"
#include "text/Cp950.h"
#include "vcl/Application.h"

int main() {
    std::set<std::string> seen;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        FormatSettings = TFormatSettings{};
        TApplication::LoadFormatSettings(locale);
        const TFormatSettings& f = FormatSettings;
        const std::string line = text::Utf16ToUtf8(std::u16string(1, f.DecimalSeparator) + u"\t" +
                                                   std::u16string(1, f.ThousandSeparator) + u"\t" +
                                                   f.ShortDateFormat + u"\t" + f.LongTimeFormat +
                                                   u"\t" + f.TimeAMString + u"\t" + f.TimePMString);
        if (!seen.insert(line).second) continue;
        std::printf("%s\t%s\n", locale.name().toUtf8().constData(), line.c_str());
    }
    return 0;
}
