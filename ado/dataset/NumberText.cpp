#include "ado/dataset/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ado/dataset/TypedText.h"
#include "base/FormatSettings.h"
#include "text/Utf16.h"

namespace ado::dataset {

namespace {

// The session's digit for d (0-9), as UTF-16.
void AppendDigit(std::u16string& out, unsigned d) {
    text::AppendCodePoint(out, FormatSettings.ZeroDigit + d);
}

std::string Decimal(uint64_t v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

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

namespace {

enum class Exponent { Refused, Allowed };

std::string CNumber(const std::u16string& t, Exponent exponent) {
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
    if (exponent == Exponent::Allowed && i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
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

}  // namespace

std::string CDecimalNumber(const std::u16string& t) { return CNumber(t, Exponent::Refused); }

std::string CFloatNumber(const std::u16string& t) { return CNumber(t, Exponent::Allowed); }

namespace {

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

}  // namespace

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
    if (!ParseInteger(t, &v, &overflow)) Invalid("integer");
    if (overflow || v < low || v > high) OutOfRange(std::to_string(low), std::to_string(high));
    return v;
}

TValue ParseFloatField(const std::u16string& t) {
    double special = 0;
    if (NonFinite(t, &special)) return special;
    const std::string c = CFloatNumber(t);
    double v = 0;
    // from_chars, not strtod: the C library's locale may be the session's, with a comma.
    auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
    if (c.empty() || ec != std::errc() || end != c.data() + c.size()) Invalid("floating point");
    return v;
}

}  // namespace ado::dataset
