#include "ado/dataset/DateTimeText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ado/dataset/DatePattern.h"
#include "ado/dataset/NumberText.h"
#include "ado/dataset/TypedText.h"
#include "base/FormatSettings.h"
#include "text/Ascii.h"

namespace ado::dataset {

namespace {

using Tokens = std::vector<DatePatternToken>;

bool Has(const Tokens& tokens, DatePart part) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [part](const DatePatternToken& token) { return token.part == part; });
}

// Shows a date and time by a pattern; text and unknown letters are copied. Years always show
// four digits, so that every shown date reads back as the same date. Fractions of a second,
// where non-zero and the pattern shows no milliseconds, follow the seconds in full.
std::u16string FormatPattern(const std::u16string& pattern, int year, int month, int day, int hour,
                             int minute, int second, uint32_t fractionNanos = 0) {
    const Tokens tokens = TokenizeDatePattern(pattern);
    const bool hasMillis = Has(tokens, DatePart::Fraction);
    const bool hasAmPm = Has(tokens, DatePart::AmPm);
    std::u16string out;
    for (const DatePatternToken& token : tokens) {
        const int digits = token.width >= 2 ? 2 : 1;
        switch (token.part) {
            case DatePart::Year:
                out += Number(year, 4);
                break;
            case DatePart::Month:
                out += Number(month, digits);
                break;
            case DatePart::Day:
                out += Number(day, digits);
                break;
            case DatePart::Hour24:
                out += Number(hour, digits);
                break;
            case DatePart::Hour12: {
                int h = hasAmPm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
                out += Number(h, digits);
                break;
            }
            case DatePart::Minute:
                out += Number(minute, digits);
                break;
            case DatePart::Second:
                out += Number(second, digits);
                if (fractionNanos != 0 && !hasMillis)
                    out += Localized("." + FractionDigits(fractionNanos, 9));
                break;
            case DatePart::Fraction:
                out += Number(fractionNanos / 1000000, token.width >= 3 ? 3 : 1);
                break;
            case DatePart::AmPm:
                out += hour < 12 ? FormatSettings.TimeAMString : FormatSettings.TimePMString;
                break;
            case DatePart::Separator:
            case DatePart::Quoted:
            case DatePart::TimeZone:
                out += token.text;
                break;
        }
    }
    return out;
}

}  // namespace

std::u16string DateText(const TDate& v) {
    return FormatPattern(FormatSettings.ShortDateFormat, v.year, v.month, v.day, 0, 0, 0);
}

std::u16string TimeText(const TTime& v) {
    return FormatPattern(FormatSettings.LongTimeFormat, 0, 1, 1, v.hour, v.minute, v.second);
}

std::u16string TimeStampText(const TTimeStamp& v) {
    return FormatPattern(FormatSettings.ShortDateFormat, v.year, v.month, v.day, 0, 0, 0) + u" " +
           FormatPattern(FormatSettings.LongTimeFormat, 0, 1, 1, v.hour, v.minute, v.second,
                         v.fraction);
}

namespace {

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

struct DateTimeParts {
    int year = -1, month = -1, day = -1;
    int hour = -1, minute = -1, second = -1;
    uint32_t nanos = 0;
    int ampm = -1;  // 0 AM, 1 PM
};

// Whether only the optional tail of a time (seconds, fractions, AM/PM) is left of the pattern
// from token k on, the hours and minutes having been read. Quoted text counts by its letters
// too: "10 h 30" wants its "min" in "HH 'h' mm 'min' ss 's'".
bool TailOnly(const Tokens& tokens, size_t k, const DateTimeParts& p) {
    if (p.minute < 0) return false;
    for (; k < tokens.size(); ++k) {
        switch (tokens[k].part) {
            case DatePart::Year:
            case DatePart::Month:
            case DatePart::Day:
            case DatePart::Hour24:
            case DatePart::Hour12:
            case DatePart::Minute:
                return false;
            case DatePart::Quoted:
                if (tokens[k].text.find_first_of(u"yMdHhm") != std::u16string::npos) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

// The first am/pm marker from token k on, or tokens.size().
size_t NextAmPm(const Tokens& tokens, size_t k) {
    while (k < tokens.size() && tokens[k].part != DatePart::AmPm) ++k;
    return k;
}

// Reads text from pos by a QLocale-style pattern. Numbers may have fewer digits than the
// pattern shows; blanks are free around separators. With optionalTail, the text may end early
// where only seconds, fractions or an AM/PM marker remain.
bool MatchPattern(const std::u16string& pattern, const std::u16string& t, size_t& pos,
                  DateTimeParts& p, bool optionalTail) {
    auto skipBlanks = [&] {
        while (pos < t.size() && IsBlank(t[pos])) ++pos;
    };
    auto readNumber = [&](size_t maxDigits, int* out) {
        size_t n = 0;
        int v = 0;
        while (pos < t.size() && n < maxDigits && IsDigit(t[pos]))
            v = v * 10 + (t[pos++] - u'0'), ++n;
        if (n == 0) return false;
        *out = v;
        return true;
    };
    const Tokens tokens = TokenizeDatePattern(pattern);
    size_t k = 0;
    while (k < tokens.size()) {
        const DatePatternToken& token = tokens[k];
        const size_t n = static_cast<size_t>(token.width);
        if (optionalTail && pos >= t.size() && TailOnly(tokens, k, p)) return true;
        bool ok = true;
        switch (token.part) {
            case DatePart::Quoted: {
                const std::u16string lit = Trim(token.text);
                skipBlanks();
                if (!StartsWithNoCase(t, pos, lit) && !lit.empty()) return false;
                pos += lit.size();
                break;
            }
            case DatePart::Year: {
                skipBlanks();
                const size_t start = pos;
                ok = readNumber(4, &p.year);
                if (ok && pos - start <= 2 && n <= 2) p.year += p.year < 50 ? 2000 : 1900;
                break;
            }
            case DatePart::Month:
                skipBlanks(), ok = n <= 2 && readNumber(2, &p.month);
                break;
            case DatePart::Day:
                skipBlanks(), ok = n <= 2 && readNumber(2, &p.day);
                break;
            case DatePart::Hour24:
            case DatePart::Hour12:
                skipBlanks(), ok = readNumber(2, &p.hour);
                break;
            case DatePart::Minute:
                skipBlanks(), ok = readNumber(2, &p.minute);
                break;
            case DatePart::Second:
                skipBlanks();
                ok = readNumber(2, &p.second);
                // Fractions of a second are taken even where the pattern shows none.
                if (ok && pos + 1 < t.size() &&
                    (t[pos] == u'.' || t[pos] == FormatSettings.DecimalSeparator) &&
                    IsDigit(t[pos + 1])) {
                    ++pos;
                    uint32_t scale = 100000000;
                    while (pos < t.size() && IsDigit(t[pos])) {
                        p.nanos += static_cast<uint32_t>(t[pos++] - u'0') * scale;
                        scale /= 10;
                    }
                }
                break;
            case DatePart::Fraction:
                // Already read with the seconds, or given alone.
                if (pos < t.size() && IsDigit(t[pos])) {
                    int ms = 0;
                    ok = readNumber(3, &ms);
                    p.nanos = static_cast<uint32_t>(ms) * 1000000;
                }
                break;
            case DatePart::TimeZone:
                break;  // not part of a stored value
            case DatePart::AmPm:
                skipBlanks();
                if (StartsWithNoCase(t, pos, FormatSettings.TimeAMString)) {
                    p.ampm = 0;
                    pos += FormatSettings.TimeAMString.size();
                } else if (StartsWithNoCase(t, pos, FormatSettings.TimePMString)) {
                    p.ampm = 1;
                    pos += FormatSettings.TimePMString.size();
                } else if (!(optionalTail && pos >= t.size())) {
                    ok = false;
                }
                break;
            case DatePart::Separator: {
                const char16_t c = token.text[0];
                if (IsDirectionMark(c)) {
                    // Part of how the pattern shows, not of what is typed ("d\u200f/M\u200f/yyyy").
                } else if (IsBlank(c)) {
                    skipBlanks();
                } else {
                    // Matched literally, blanks around it free.
                    skipBlanks();
                    size_t matched = 0;
                    while (matched < n && pos + matched < t.size() &&
                           text::LowerAscii(t[pos + matched]) == text::LowerAscii(c))
                        ++matched;
                    if (matched < n) {
                        // "7:05 PM" for "h:mm:ss AP": the seconds may be left out.
                        const size_t marker = NextAmPm(tokens, k);
                        if (!optionalTail || !TailOnly(tokens, k, p) || marker == tokens.size())
                            return false;
                        k = marker;
                        continue;
                    }
                    pos += n;
                }
                break;
            }
        }
        if (!ok) return false;
        ++k;
    }
    return true;
}

bool ValidDate(const DateTimeParts& p) {
    return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= DaysInMonth(p.year, p.month);
}

bool FinishTime(DateTimeParts& p) {
    if (p.hour < 0 || p.minute < 0) return false;
    if (p.second < 0) p.second = 0;
    if (p.ampm >= 0) {
        if (p.hour < 1 || p.hour > 12) return false;
        p.hour = p.hour % 12 + (p.ampm == 1 ? 12 : 0);
    }
    return p.hour <= 23 && p.minute <= 59 && p.second <= 59;
}

bool AtEnd(const std::u16string& t, size_t pos) {
    while (pos < t.size() && IsBlank(t[pos])) ++pos;
    return pos == t.size();
}

}  // namespace

TValue ParseDateField(const TFieldDef& def, const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    if (!MatchPattern(FormatSettings.ShortDateFormat, t, pos, p, false) || !AtEnd(t, pos) ||
        !ValidDate(p))
        Invalid(def, t, "date");
    return TDate{static_cast<int16_t>(p.year), static_cast<uint8_t>(p.month),
                 static_cast<uint8_t>(p.day)};
}

TValue ParseTimeField(const TFieldDef& def, const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    if (!MatchPattern(FormatSettings.LongTimeFormat, t, pos, p, true) || !AtEnd(t, pos) ||
        !FinishTime(p) || p.nanos != 0)
        Invalid(def, t, "time");
    return TTime{static_cast<uint8_t>(p.hour), static_cast<uint8_t>(p.minute),
                 static_cast<uint8_t>(p.second)};
}

// A date alone stands for its midnight.
TValue ParseDateTimeField(const TFieldDef& def, const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    bool ok = MatchPattern(FormatSettings.ShortDateFormat, t, pos, p, false) && ValidDate(p);
    if (ok && AtEnd(t, pos)) {
        p.hour = p.minute = p.second = 0;
    } else if (ok) {
        ok = MatchPattern(FormatSettings.LongTimeFormat, t, pos, p, true) && AtEnd(t, pos) &&
             FinishTime(p);
    }
    if (!ok) Invalid(def, t, "date and time");
    return TTimeStamp{static_cast<int16_t>(p.year),
                      static_cast<uint8_t>(p.month),
                      static_cast<uint8_t>(p.day),
                      static_cast<uint8_t>(p.hour),
                      static_cast<uint8_t>(p.minute),
                      static_cast<uint8_t>(p.second),
                      p.nanos};
}

}  // namespace ado::dataset
