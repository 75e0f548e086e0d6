#include "ado/dataset/FieldText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Decimal.h"
#include "ado/dataset/Field.h"
#include "base/FormatSettings.h"
#include "text/Ascii.h"
#include "text/Cp950.h"

namespace {

// The session's digit for d (0-9), as UTF-16.
void AppendDigit(std::u16string& out, unsigned d) {
    const char32_t c = FormatSettings.ZeroDigit + d;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// ASCII text of a number, its digits in the session's digits and "." as the decimal separator.
std::u16string Localized(std::string_view ascii) {
    std::u16string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9')
            AppendDigit(out, static_cast<unsigned>(c - '0'));
        else if (c == '.')
            out += FormatSettings.DecimalSeparator;
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::string Decimal(uint64_t v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::u16string Number(long long v, int minDigits) {
    std::string digits = Decimal(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    if (digits.size() < static_cast<size_t>(minDigits))
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    return Localized((v < 0 ? "-" : "") + digits);
}

// Nanoseconds as the digits after the decimal separator, without trailing zeros.
std::string FractionDigits(uint32_t nanos, int places) {
    std::string f = Decimal(nanos);
    f.insert(0, static_cast<size_t>(places) - std::min(f.size(), static_cast<size_t>(places)), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    return f;
}

// Expands a QLocale-style pattern; unknown letters are copied. Years always show four digits,
// so that every shown date reads back as the same date. Fractions of a second, where non-zero
// and the pattern shows no milliseconds, follow the seconds in full.
std::u16string FormatPattern(const std::u16string& pattern, int year, int month, int day, int hour,
                             int minute, int second, uint32_t fractionNanos = 0) {
    std::u16string out;
    const bool hasMillis = pattern.find(u'z') != std::u16string::npos;
    bool hasAmPm =
        pattern.find(u"AP") != std::u16string::npos || pattern.find(u"ap") != std::u16string::npos;
    size_t i = 0;
    while (i < pattern.size()) {
        char16_t c = pattern[i];
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        if (c == u'\'') {
            size_t end = pattern.find(u'\'', i + 1);
            if (end == std::u16string::npos) end = pattern.size();
            if (end == i + 1)
                out += u'\'';
            else
                out.append(pattern, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        switch (c) {
            case u'y':
                out += Number(year, 4);
                break;
            case u'M':
                out += Number(month, n >= 2 ? 2 : 1);
                break;
            case u'd':
                out += Number(day, n >= 2 ? 2 : 1);
                break;
            case u'H':
                out += Number(hour, n >= 2 ? 2 : 1);
                break;
            case u'h': {
                int h = hasAmPm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
                out += Number(h, n >= 2 ? 2 : 1);
                break;
            }
            case u'm':
                out += Number(minute, n >= 2 ? 2 : 1);
                break;
            case u's':
                out += Number(second, n >= 2 ? 2 : 1);
                if (fractionNanos != 0 && !hasMillis)
                    out += Localized("." + FractionDigits(fractionNanos, 9));
                break;
            case u'z':
                out += Number(fractionNanos / 1000000, n >= 3 ? 3 : 1);
                break;
            case u'A':
            case u'a':
                if (i + 1 < pattern.size() && (pattern[i + 1] == u'P' || pattern[i + 1] == u'p')) {
                    out += hour < 12 ? FormatSettings.TimeAMString : FormatSettings.TimePMString;
                    i += 2;
                    continue;
                }
                out.append(n, c);
                break;
            default:
                out.append(n, c);
                break;
        }
        i += n;
    }
    return out;
}

std::u16string FormatBcd(const TBcd& v) {
    if (v.overflow) return u"BCD overflow";
    return Localized(ado::dataset::DecimalText(v.scaled));
}

// The shortest text that reads back as the same double: positional from 0.00001 up to 15
// integer digits, else scientific ("1E20", "-2.5E-7"); not-a-number and the infinities by name.
std::u16string FormatFloat(double d) {
    if (std::isnan(d)) return u"NAN";
    if (std::isinf(d)) return d < 0 ? u"-INF" : u"INF";
    char buf[64];
    // "-d.ddde+xx", shortest round trip
    const char* end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;
    const std::string_view sci(buf, static_cast<size_t>(end - buf));
    const size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    int exp = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
    std::string out = negative ? "-" : "";
    if (exp >= -5 && exp < 15) {
        if (exp < 0) {
            out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
        } else {
            const size_t whole = static_cast<size_t>(exp) + 1;
            if (digits.size() < whole) digits.append(whole - digits.size(), '0');
            out += digits.substr(0, whole);
            if (digits.size() > whole) out += "." + digits.substr(whole);
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    }
    return Localized(out);
}

// The one text of a value, for the cell and for its editor alike: it holds everything that
// parsing needs to give the value back.
std::u16string ValueText(const TValue& value) {
    struct Visitor {
        std::u16string operator()(std::monostate) const { return {}; }
        std::u16string operator()(int64_t v) const { return Number(v, 1); }
        std::u16string operator()(double v) const { return FormatFloat(v); }
        std::u16string operator()(bool v) const {
            return v ? FormatSettings.TrueString : FormatSettings.FalseString;
        }
        std::u16string operator()(const TBcd& v) const { return FormatBcd(v); }
        std::u16string operator()(const TDate& v) const {
            return FormatPattern(FormatSettings.ShortDateFormat, v.year, v.month, v.day, 0, 0, 0);
        }
        std::u16string operator()(const TTime& v) const {
            return FormatPattern(FormatSettings.LongTimeFormat, 0, 1, 1, v.hour, v.minute,
                                 v.second);
        }
        std::u16string operator()(const TTimeStamp& v) const {
            return FormatPattern(FormatSettings.ShortDateFormat, v.year, v.month, v.day, 0, 0, 0) +
                   u" " +
                   FormatPattern(FormatSettings.LongTimeFormat, 0, 1, 1, v.hour, v.minute, v.second,
                                 v.fraction);
        }
        std::u16string operator()(const std::u16string& v) const { return v; }
        std::u16string operator()(const TBytes&) const { return {}; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

std::u16string FormatFieldValue(const TFieldDef& def, const TValue& value) {
    if (IsBlobKind(def.DataType)) {
        std::u16string name = BlobKindName(def.DataType);
        if (!IsNullValue(value))
            for (auto& c : name)
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return u"(" + name + u")";
    }
    return ValueText(value);
}

std::u16string FieldEditText(const TFieldDef& def, const TValue& value) {
    (void)def;
    return ValueText(value);
}

namespace {

std::string Utf8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// A text that a parser refuses; ParseFieldText words the message with the text as typed.
struct BadText {
    const char* what;  // the kind's name, or null for a value out of range
    std::string low, high;
};

[[noreturn]] void Invalid(const TFieldDef&, const std::u16string&, const char* what) {
    throw BadText{what, {}, {}};
}

[[noreturn]] void OutOfRange(const TFieldDef&, const std::u16string&, const std::string& low,
                             const std::string& high) {
    throw BadText{nullptr, low, high};
}

[[noreturn]] void Raise(const BadText& bad, const TFieldDef& def, const std::u16string& typed) {
    if (bad.what != nullptr)
        throw EDatabaseError("'" + Utf8(typed) + "' is not a valid " + bad.what +
                             " value for field '" + Utf8(def.Name) + "'");
    throw EDatabaseError("'" + Utf8(typed) + "' is not a valid value for field '" + Utf8(def.Name) +
                         "'. The allowed range is " + bad.low + " to " + bad.high);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00a0' || c == u'\u202f' ||
           c == u'\u2007';
}

std::u16string Trim(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Marks that only steer the direction of text, as right-to-left locales put them around signs.
bool IsDirectionMark(char16_t c) {
    return c == u'\u200e' || c == u'\u200f' || c == u'\u061c' ||
           (c >= u'\u202a' && c <= u'\u202e') || (c >= u'\u2066' && c <= u'\u2069');
}

// Typed text of a number, date or time with ASCII digits and signs: the session's digits become
// ASCII ones, the minus sign U+2212 a hyphen-minus; direction marks go.
std::u16string AsciiForm(const std::u16string& t) {
    std::u16string out;
    out.reserve(t.size());
    const char32_t zero = FormatSettings.ZeroDigit;
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
            t[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            units = 2;
        }
        if (zero != U'0' && c >= zero && c <= zero + 9)
            out += static_cast<char16_t>(u'0' + (c - zero));
        else if (c == U'\u2212')
            out += u'-';
        else if (!IsDirectionMark(t[i]))
            out.append(t, i, units);
        i += units - 1;
    }
    return out;
}

using text::LowerAscii;

// Whether text at pos starts with word, ignoring the case of ASCII letters.
bool StartsWithNoCase(const std::u16string& text, size_t pos, const std::u16string& word) {
    if (word.empty() || text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(text[pos + i]) != LowerAscii(word[i])) return false;
    return true;
}

constexpr uint64_t kInt64Magnitude = static_cast<uint64_t>(INT64_MAX) + 1;

// v = v * 10 + d unless that exceeds limit.
bool MulAdd(uint64_t& v, unsigned d, uint64_t limit) {
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
    return true;
}

// [sign] digits; false when the syntax is wrong. *overflow is set when the magnitude does not
// fit in 64 bits (the text is then still an integer, only out of every range).
bool ParseInteger(const std::u16string& t, int64_t* value, bool* overflow) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    if (i == t.size()) return false;
    uint64_t mag = 0;
    *overflow = false;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return false;
        if (!*overflow && !MulAdd(mag, static_cast<unsigned>(t[i] - u'0'), kInt64Magnitude))
            *overflow = true;
    }
    if (!negative && mag > static_cast<uint64_t>(INT64_MAX)) *overflow = true;
    if (*overflow) return true;
    *value =
        negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(mag)) : static_cast<int64_t>(mag);
    return true;
}

TValue ParseIntegerField(const TFieldDef& def, const std::u16string& t) {
    int64_t low = INT64_MIN, high = INT64_MAX;
    switch (def.DataType) {
        case ftSmallint:
            low = -32768, high = 32767;
            break;
        case ftWord:
            low = 0, high = 65535;
            break;
        case ftInteger:
            low = INT32_MIN, high = INT32_MAX;
            break;
        default:
            break;
    }
    int64_t v = 0;
    bool overflow = false;
    if (!ParseInteger(t, &v, &overflow)) Invalid(def, t, "integer");
    if (overflow || v < low || v > high)
        OutOfRange(def, t, std::to_string(low), std::to_string(high));
    return v;
}

// [sign] digits [separator digits] [e [sign] digits], the separator being the regional one.
// Returns the text in the C form ("." as separator), or empty when the syntax is wrong.
std::string CNumber(const std::u16string& t, bool allowExponent) {
    std::string out;
    size_t i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-') out += '-';
        ++i;
    }
    size_t digits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++digits) out += static_cast<char>(t[i]);
    if (i < t.size() && t[i] == FormatSettings.DecimalSeparator) {
        out += '.';
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++digits) out += static_cast<char>(t[i]);
    }
    if (digits == 0) return {};
    if (allowExponent && i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) out += static_cast<char>(t[i++]);
        size_t expDigits = 0;
        for (; i < t.size() && IsDigit(t[i]); ++i, ++expDigits) out += static_cast<char>(t[i]);
        if (expDigits == 0) return {};
    }
    if (i != t.size()) return {};
    return out;
}

// "NAN", "INF", "-INF" as the cell shows them; also "Infinity", in any case.
bool NonFinite(const std::u16string& t, double* v) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    const size_t rest = t.size() - i;
    if (rest == 3 && StartsWithNoCase(t, i, u"nan")) {
        *v = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if ((rest == 3 && StartsWithNoCase(t, i, u"inf")) ||
        (rest == 8 && StartsWithNoCase(t, i, u"infinity"))) {
        *v = negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

TValue ParseFloatField(const TFieldDef& def, const std::u16string& t) {
    double special = 0;
    if (NonFinite(t, &special)) return special;
    const std::string c = CNumber(t, true);
    double v = 0;
    // from_chars, not strtod: the C library's locale may be the session's, with a comma.
    auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
    if (c.empty() || ec != std::errc() || end != c.data() + c.size())
        Invalid(def, t, "floating point");
    return v;
}

// A bound of a decimal column for a message: ASCII digits, the session's decimal separator.
std::string FormatScaled(int64_t scaled, int scale) {
    std::string text = ado::dataset::DecimalText(scaled, scale, true);
    const size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, Utf8(std::u16string(1, FormatSettings.DecimalSeparator)));
    return text;
}

// Decimals are held with four places; more are rounded half away from zero.
TValue ParseBcdField(const TFieldDef& def, const std::u16string& t) {
    const std::string c = CNumber(t, false);
    if (c.empty()) Invalid(def, t, "decimal");
    const bool negative = c[0] == '-';
    // c is [-] digits [. digits]: too large is all that can go wrong with it.
    const ado::dataset::DecimalReading read = ado::dataset::ReadDecimal(c);
    bool tooLarge = read.fault != ado::dataset::DecimalFault::None;
    uint64_t scaled = read.scaled < 0 ? 0 - static_cast<uint64_t>(read.scaled)
                                      : static_cast<uint64_t>(read.scaled);
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    const int scale = def.Scale;
    // To the column's own places, as the database would store it: the value then shows what the
    // row holds even where it is not read back.
    if (def.Precision > 0 && scale >= 0 && scale < 4 && !tooLarge) {
        uint64_t unit = 1;
        for (int k = scale; k < 4; ++k) unit *= 10;
        const uint64_t rest = scaled % unit;
        scaled -= rest;
        if (rest * 2 >= unit) {
            if (scaled > limit - unit)
                tooLarge = true;
            else
                scaled += unit;
        }
    }
    // Integer digits beyond what the column holds are refused here rather than by the database.
    if (def.Precision > scale && scale >= 0 && def.Precision <= 18) {
        int64_t bound = 1;  // 10^(integer digits)
        for (int k = 0; k < def.Precision - scale; ++k) bound *= 10;
        if (tooLarge || scaled / 10000 >= static_cast<uint64_t>(bound)) {
            int64_t max = bound;  // largest value at the column's scale, scaled by 10^scale
            for (int k = 0; k < scale; ++k) max *= 10;
            max -= 1;
            OutOfRange(def, t, FormatScaled(-max, scale), FormatScaled(max, scale));
        }
    }
    if (tooLarge) Invalid(def, t, "decimal");
    const int64_t v = static_cast<int64_t>(scaled);
    return TBcd{negative ? -v : v, false};
}

TValue ParseBooleanField(const TFieldDef& def, const std::u16string& t) {
    // A leading part of the word is enough ("T", "fal"), as the class library takes it.
    auto matches = [&](const std::u16string& word) {
        return t.size() <= word.size() && StartsWithNoCase(word, 0, t);
    };
    if (matches(FormatSettings.TrueString)) return true;
    if (matches(FormatSettings.FalseString)) return false;
    Invalid(def, t, "boolean");
}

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
// from i on, the hours and minutes having been read.
bool TailOnly(const std::u16string& pattern, size_t i, const DateTimeParts& p) {
    if (p.minute < 0) return false;
    for (size_t k = i; k < pattern.size(); ++k) {
        const char16_t q = pattern[k];
        if (q == u'y' || q == u'M' || q == u'd' || q == u'H' || q == u'h' || q == u'm')
            return false;
    }
    return true;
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
    size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        if (optionalTail && pos >= t.size() && TailOnly(pattern, i, p)) return true;
        if (c == u'\'') {
            size_t end = pattern.find(u'\'', i + 1);
            if (end == std::u16string::npos) end = pattern.size();
            std::u16string lit = end == i + 1 ? u"'" : pattern.substr(i + 1, end - i - 1);
            skipBlanks();
            if (!StartsWithNoCase(t, pos, Trim(lit)) && !Trim(lit).empty()) return false;
            pos += Trim(lit).size();
            i = end + 1;
            continue;
        }
        bool ok = true;
        switch (c) {
            case u'y': {
                skipBlanks();
                const size_t start = pos;
                ok = readNumber(4, &p.year);
                if (ok && pos - start <= 2 && n <= 2) p.year += p.year < 50 ? 2000 : 1900;
                break;
            }
            case u'M':
                skipBlanks(), ok = n <= 2 && readNumber(2, &p.month);
                break;
            case u'd':
                skipBlanks(), ok = n <= 2 && readNumber(2, &p.day);
                break;
            case u'H':
            case u'h':
                skipBlanks(), ok = readNumber(2, &p.hour);
                break;
            case u'm':
                skipBlanks(), ok = readNumber(2, &p.minute);
                break;
            case u's':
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
            case u'z':
                // Already read with the seconds, or given alone.
                if (pos < t.size() && IsDigit(t[pos])) {
                    int ms = 0;
                    ok = readNumber(3, &ms);
                    p.nanos = static_cast<uint32_t>(ms) * 1000000;
                }
                break;
            case u't':
                break;  // time zone: not part of a stored value
            case u'A':
            case u'a':
                if (i + 1 < pattern.size() && (pattern[i + 1] == u'P' || pattern[i + 1] == u'p')) {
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
                    i += 2;
                    if (!ok) return false;
                    continue;
                }
                [[fallthrough]];
            default:
                if (IsDirectionMark(c)) {
                    // Part of how the pattern shows, not of what is typed ("d\u200f/M\u200f/yyyy").
                } else if (IsBlank(c)) {
                    skipBlanks();
                } else {
                    // A separator: matched literally, blanks around it free.
                    skipBlanks();
                    size_t k = 0;
                    while (k < n && pos + k < t.size() && LowerAscii(t[pos + k]) == LowerAscii(c))
                        ++k;
                    if (k < n) {
                        // "7:05 PM" for "h:mm:ss AP": the seconds may be left out.
                        const size_t marker = pattern.find_first_of(u"Aa", i);
                        if (!optionalTail || !TailOnly(pattern, i, p) ||
                            marker == std::u16string::npos)
                            return false;
                        i = marker;
                        continue;
                    }
                    pos += n;
                }
                break;
        }
        if (!ok) return false;
        i += n;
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

// At most size characters, counting a surrogate pair as one and never splitting it.
std::u16string CutToSize(const std::u16string& text, int size) {
    if (size <= 0) return text;
    size_t i = 0;
    for (int n = 0; n < size && i < text.size(); ++n)
        i += (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
    return text.substr(0, i);
}

}  // namespace

TValue ParseFieldText(const TFieldDef& def, const std::u16string& text) {
    switch (def.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
            return CutToSize(text, def.Size);
        case ftMemo:
        case ftWideMemo:
            return text;
        default:
            break;
    }
    const std::u16string typed = Trim(text);
    if (typed.empty()) return TValue{};
    const std::u16string t = AsciiForm(typed);
    try {
        switch (def.DataType) {
            case ftSmallint:
            case ftWord:
            case ftInteger:
            case ftLargeint:
                return ParseIntegerField(def, t);
            case ftFloat:
                return ParseFloatField(def, t);
            case ftBCD:
                return ParseBcdField(def, t);
            case ftBoolean:
                return ParseBooleanField(def, t);
            case ftDate:
                return ParseDateField(def, t);
            case ftTime:
                return ParseTimeField(def, t);
            case ftDateTime:
                return ParseDateTimeField(def, t);
            case ftGuid:
                // Trimmed again: its text, read back, must give the same value.
                return Trim(CutToSize(typed, def.Size));
            default:
                throw EDatabaseError("Field '" + Utf8(def.Name) + "' cannot be set from text");
        }
    } catch (const BadText& bad) {
        Raise(bad, def, typed);
    }
}

bool FieldAcceptsChar(const TFieldDef& def, char16_t c) {
    // Control characters (Backspace, Ctrl+V, ...) are the editor's own business.
    if (c < 0x20 || c == 0x7f) return true;
    // What the cell shows must be typeable again: the session's digits (both halves of one
    // outside the BMP), ASCII ones, and either minus sign.
    const char32_t zero = FormatSettings.ZeroDigit;
    const bool nativeDigit =
        zero < 0x10000 ? c >= zero && c <= zero + 9 : c >= 0xD800 && c <= 0xDFFF;
    const bool digitOrSign = IsDigit(c) || nativeDigit || c == u'+' || c == u'-' || c == u'\u2212';
    switch (def.DataType) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint:
            return digitOrSign;
        case ftFloat:
            // Also the letters of "NAN" and "INF", which a float that is not finite shows.
            return digitOrSign || c == u'E' || c == u'e' || c == FormatSettings.DecimalSeparator ||
                   std::u16string_view(u"NnAaIiFf").find(c) != std::u16string_view::npos;
        case ftBCD:
            return digitOrSign || c == FormatSettings.DecimalSeparator;
        default:
            return true;
    }
}
