#include "vcl/LocaleFormats.h"

#include <QStringList>
#include <clocale>

namespace vcl {

namespace {

char16_t FirstUnit(const QString& s, char16_t fallback) {
    return s.isEmpty() ? fallback : s.at(0).unicode();
}

// Qt's time patterns may carry the time zone ("t", also as "[t]" or "(t)"), which stored values
// do not have, and CLDR's day period "B" (zh_TW: "Bh:mm:ss"), which Qt 6.4 does not expand; the
// AM/PM marker says the same.
std::u16string TimePattern(const QString& pattern) {
    QString out;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        if (!quoted && c == u'B') {
            out += QStringLiteral("AP");
            continue;
        }
        out += c;
    }
    for (const char* empty : {"[]", "()", "[ ]", "( )"}) out.remove(QLatin1String(empty));
    return out.simplified().toStdU16String();
}

// The first character after the first field that is not part of a field or of quoted text.
char16_t FirstSeparator(const std::u16string& pattern, char16_t fallback) {
    bool seenField = false;
    for (char16_t c : pattern) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (c == u'\'') return fallback;
        if (letter)
            seenField = true;
        else if (seenField && c != u' ')
            return c;
    }
    return fallback;
}

}  // namespace

TFormatSettings FormatSettingsOf(const QLocale& locale) {
    TFormatSettings s;
    s.DecimalSeparator = FirstUnit(locale.decimalPoint(), s.DecimalSeparator);
    s.ThousandSeparator = FirstUnit(locale.groupSeparator(), s.ThousandSeparator);
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    if (!zero.isEmpty()) s.ZeroDigit = static_cast<char32_t>(zero.front());
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // Day and month names cannot be typed back as numbers: such a short date falls back too.
    if (locale.language() != QLocale::C && !shortDate.contains(QLatin1String("MMM")) &&
        !shortDate.contains(QLatin1String("ddd"))) {
        s.ShortDateFormat = shortDate.toStdU16String();
        s.LongDateFormat = locale.dateFormat(QLocale::LongFormat).toStdU16String();
        s.ShortTimeFormat = TimePattern(locale.timeFormat(QLocale::ShortFormat));
        s.LongTimeFormat = TimePattern(locale.timeFormat(QLocale::LongFormat));
    }
    s.DateSeparator = FirstSeparator(s.ShortDateFormat, s.DateSeparator);
    s.TimeSeparator = FirstSeparator(s.LongTimeFormat, s.TimeSeparator);
    if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText().toStdU16String();
    if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText().toStdU16String();
    return s;
}

void LoadSessionFormats() {
    // Qt's application object set the C library's locale from the environment. Ours never reads
    // it; numbers go back to "C", so that drivers, which turn numbers into text and back through
    // LC_NUMERIC, see them as in a program without a window.
    std::setlocale(LC_NUMERIC, "C");
    FormatSettings = FormatSettingsOf(QLocale::system());
}

}  // namespace vcl
