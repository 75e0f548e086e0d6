#include "ado/dataset/DateTimeText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ado/dataset/Calendar.h"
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

struct DateTimeParts {
    int year = -1, month = -1, day = -1;
    int hour = -1, minute = -1, second = -1;
    uint32_t nanos = 0;
    int ampm = -1;  // 0 AM, 1 PM
};

// Whether a time may end early, where only seconds, fractions or an AM/PM marker remain.
enum class Tail { Required, Optional };

// Reads a text by the tokens of a QLocale-style pattern, one method to each part of a date or
// time. Numbers may have fewer digits than the pattern shows; blanks are free around
// separators.
class PatternReader {
  public:
    PatternReader(const std::u16string& pattern, const std::u16string& text, size_t& pos,
                  DateTimeParts& parts, Tail tail)
        : tokens_(TokenizeDatePattern(pattern)),
          t_(text),
          pos_(pos),
          p_(parts),
          optionalTail_(tail == Tail::Optional) {}

    bool Read() {
        size_t k = 0;
        while (k < tokens_.size()) {
            if (optionalTail_ && pos_ >= t_.size() && TailOnly(k)) return true;
            switch (ReadToken(k)) {
                case Step::Next:
                    ++k;
                    break;
                case Step::ToMarker:
                    k = NextAmPm(k);
                    break;
                case Step::Fail:
                    return false;
            }
        }
        return true;
    }

  private:
    // Where the reading goes on after a token.
    enum class Step {
        Next,      // the following token
        ToMarker,  // the AM/PM marker, the seconds having been left out ("7:05 PM")
        Fail,
    };

    static Step Matched(bool ok) { return ok ? Step::Next : Step::Fail; }

    Step ReadToken(size_t k) {
        const DatePatternToken& token = tokens_[k];
        const size_t width = static_cast<size_t>(token.width);
        switch (token.part) {
            case DatePart::Quoted:
                return Matched(ReadQuoted(token.text));
            case DatePart::Year:
                return Matched(ReadYear(width));
            case DatePart::Month:
                return Matched(width <= 2 && ReadField(&p_.month));
            case DatePart::Day:
                return Matched(width <= 2 && ReadField(&p_.day));
            case DatePart::Hour24:
            case DatePart::Hour12:
                return Matched(ReadField(&p_.hour));
            case DatePart::Minute:
                return Matched(ReadField(&p_.minute));
            case DatePart::Second:
                return Matched(ReadSecond());
            case DatePart::Fraction:
                return Matched(ReadMilliseconds());
            case DatePart::TimeZone:
                return Step::Next;  // not part of a stored value
            case DatePart::AmPm:
                return Matched(ReadAmPm());
            case DatePart::Separator:
                return ReadSeparator(k, token.text[0], width);
        }
        return Step::Fail;
    }

    void SkipBlanks() {
        while (pos_ < t_.size() && IsBlank(t_[pos_])) ++pos_;
    }

    bool ReadNumber(size_t maxDigits, int* out) {
        size_t n = 0;
        int v = 0;
        while (pos_ < t_.size() && n < maxDigits && IsDigit(t_[pos_]))
            v = v * 10 + (t_[pos_++] - u'0'), ++n;
        if (n == 0) return false;
        *out = v;
        return true;
    }

    // A month, day, hour or minute: up to two digits after free blanks.
    bool ReadField(int* out) {
        SkipBlanks();
        return ReadNumber(2, out);
    }

    bool ReadQuoted(const std::u16string& quoted) {
        const std::u16string literal = Trim(quoted);
        SkipBlanks();
        if (!literal.empty() && !StartsWithNoCase(t_, pos_, literal)) return false;
        pos_ += literal.size();
        return true;
    }

    // Two digits typed where the pattern shows two stand for 1950-2049.
    bool ReadYear(size_t width) {
        SkipBlanks();
        const size_t start = pos_;
        if (!ReadNumber(4, &p_.year)) return false;
        if (pos_ - start <= 2 && width <= 2) p_.year += p_.year < 50 ? 2000 : 1900;
        return true;
    }

    // Fractions of a second are taken even where the pattern shows none.
    bool ReadSecond() {
        if (!ReadField(&p_.second)) return false;
        if (pos_ + 1 < t_.size() &&
            (t_[pos_] == u'.' || t_[pos_] == FormatSettings.DecimalSeparator) &&
            IsDigit(t_[pos_ + 1]))
            pos_ = ReadFractionOfSecond(t_, pos_ + 1, &p_.nanos);
        return true;
    }

    // Already read with the seconds, or given alone.
    bool ReadMilliseconds() {
        if (pos_ >= t_.size() || !IsDigit(t_[pos_])) return true;
        int ms = 0;
        if (!ReadNumber(3, &ms)) return false;
        p_.nanos = static_cast<uint32_t>(ms) * 1000000;
        return true;
    }

    bool ReadAmPm() {
        SkipBlanks();
        if (StartsWithNoCase(t_, pos_, FormatSettings.TimeAMString)) {
            p_.ampm = 0;
            pos_ += FormatSettings.TimeAMString.size();
        } else if (StartsWithNoCase(t_, pos_, FormatSettings.TimePMString)) {
            p_.ampm = 1;
            pos_ += FormatSettings.TimePMString.size();
        } else if (!(optionalTail_ && pos_ >= t_.size())) {
            return false;
        }
        return true;
    }

    // A run of one character, matched literally with blanks free around it. A direction mark is
    // part of how the pattern shows, not of what is typed ("d\u200f/M\u200f/yyyy").
    Step ReadSeparator(size_t k, char16_t c, size_t width) {
        if (IsDirectionMark(c)) return Step::Next;
        SkipBlanks();
        if (IsBlank(c)) return Step::Next;
        size_t matched = 0;
        while (matched < width && pos_ + matched < t_.size() &&
               text::LowerAscii(t_[pos_ + matched]) == text::LowerAscii(c))
            ++matched;
        if (matched == width) {
            pos_ += width;
            return Step::Next;
        }
        // "7:05 PM" for "h:mm:ss AP": the seconds may be left out.
        if (optionalTail_ && TailOnly(k) && NextAmPm(k) < tokens_.size()) return Step::ToMarker;
        return Step::Fail;
    }

    // Whether only the optional tail of a time (seconds, fractions, AM/PM) is left of the
    // pattern from token k on, the hours and minutes having been read. Quoted text is only
    // shown, never a part: "10 h 30" is whole in "HH 'h' mm 'min' ss 's'".
    bool TailOnly(size_t k) const {
        if (p_.minute < 0) return false;
        for (; k < tokens_.size(); ++k) {
            switch (tokens_[k].part) {
                case DatePart::Year:
                case DatePart::Month:
                case DatePart::Day:
                case DatePart::Hour24:
                case DatePart::Hour12:
                case DatePart::Minute:
                    return false;
                default:
                    break;
            }
        }
        return true;
    }

    // The first AM/PM marker from token k on, or the end.
    size_t NextAmPm(size_t k) const {
        while (k < tokens_.size() && tokens_[k].part != DatePart::AmPm) ++k;
        return k;
    }

    const Tokens tokens_;
    const std::u16string& t_;
    size_t& pos_;
    DateTimeParts& p_;
    const bool optionalTail_;
};

bool MatchPattern(const std::u16string& pattern, const std::u16string& t, size_t& pos,
                  DateTimeParts& p, Tail tail) {
    return PatternReader(pattern, t, pos, p, tail).Read();
}

bool ValidDate(const DateTimeParts& p) { return IsValidDate(p.year, p.month, p.day); }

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

TValue ParseDateField(const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    if (!MatchPattern(FormatSettings.ShortDateFormat, t, pos, p, Tail::Required) ||
        !AtEnd(t, pos) || !ValidDate(p))
        Invalid("date");
    return TDate{static_cast<int16_t>(p.year), static_cast<uint8_t>(p.month),
                 static_cast<uint8_t>(p.day)};
}

TValue ParseTimeField(const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    if (!MatchPattern(FormatSettings.LongTimeFormat, t, pos, p, Tail::Optional) || !AtEnd(t, pos) ||
        !FinishTime(p) || p.nanos != 0)
        Invalid("time");
    return TTime{static_cast<uint8_t>(p.hour), static_cast<uint8_t>(p.minute),
                 static_cast<uint8_t>(p.second)};
}

// A date alone stands for its midnight.
TValue ParseDateTimeField(const std::u16string& t) {
    DateTimeParts p;
    size_t pos = 0;
    bool ok =
        MatchPattern(FormatSettings.ShortDateFormat, t, pos, p, Tail::Required) && ValidDate(p);
    if (ok && AtEnd(t, pos)) {
        p.hour = p.minute = p.second = 0;
    } else if (ok) {
        ok = MatchPattern(FormatSettings.LongTimeFormat, t, pos, p, Tail::Optional) &&
             AtEnd(t, pos) && FinishTime(p);
    }
    if (!ok) Invalid("date and time");
    return TTimeStamp{static_cast<int16_t>(p.year),
                      static_cast<uint8_t>(p.month),
                      static_cast<uint8_t>(p.day),
                      static_cast<uint8_t>(p.hour),
                      static_cast<uint8_t>(p.minute),
                      static_cast<uint8_t>(p.second),
                      p.nanos};
}

}  // namespace ado::dataset
