#include "ado/odbc/DriverText.h"

#include <charconv>
#include <string>

#include "ado/dataset/Calendar.h"
#include "ado/dataset/Decimal.h"

namespace ado::odbc {

TBcd ParseDecimalText(const char* s, size_t n, char decimalPoint) {
    // The driver's own text, kept where the fixed point cannot stand for the value.
    size_t from = 0, to = n;
    while (from < to && s[from] == ' ') ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\0')) --to;
    const std::string exact(s + from, to - from);
    std::string_view text = exact;
    std::string withPoint;
    if (decimalPoint != '.') {
        const size_t at = exact.find(decimalPoint);
        if (at != std::string::npos) {
            // A point outside ASCII may come with the bytes of its character that follow.
            size_t end = at + 1;
            while ((decimalPoint & 0x80) != 0 && end < exact.size() && (exact[end] & 0x80) != 0)
                ++end;
            withPoint = exact;
            withPoint.replace(at, end - at, 1, '.');
            text = withPoint;
        }
    }
    const dataset::DecimalReading read = dataset::ReadDecimal(text);
    switch (read.fault) {
        case dataset::DecimalFault::None:
            // Digits the fixed point drops: the value is then held rounded, beside its text.
            return TBcd{read.scaled, false, read.rounded ? exact : std::string()};
        case dataset::DecimalFault::Malformed:
            return TBcd{0, true};
        case dataset::DecimalFault::NoDigits:  // "NaN", "Infinity": no number to hold
        case dataset::DecimalFault::TooLarge:
            break;
    }
    return TBcd{0, true, exact};
}

namespace {

bool Digits(std::u16string_view t, size_t from, size_t count, int* value) {
    if (from + count > t.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
        v = v * 10 + (t[i] - u'0');
    }
    *value = v;
    return true;
}

bool IsoDate(std::u16string_view t, TDate* d) {
    int y = 0, m = 0, day = 0;
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-' || !Digits(t, 0, 4, &y) ||
        !Digits(t, 5, 2, &m) || !Digits(t, 8, 2, &day))
        return false;
    if (!dataset::IsValidDate(y, m, day)) return false;
    *d = TDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(day)};
    return true;
}

bool IsoTime(std::u16string_view t, TTime* out) {
    int h = 0, m = 0, sec = 0;
    if (t.size() < 8 || t[2] != u':' || t[5] != u':' || !Digits(t, 0, 2, &h) ||
        !Digits(t, 3, 2, &m) || !Digits(t, 6, 2, &sec) || h > 23 || m > 59 || sec > 59)
        return false;
    *out = TTime{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec)};
    return true;
}

// -?digits, the position after them; 0 without a digit.
size_t SignedDigits(std::u16string_view t) {
    size_t i = 0;
    if (i < t.size() && t[i] == u'-') ++i;
    const size_t start = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
    return i == start ? 0 : i;
}

// -?digits
bool IsIntegerText(std::u16string_view t) { return !t.empty() && SignedDigits(t) == t.size(); }

// -?digits[.digits][e[+-]digits]
bool IsNumberText(std::u16string_view t) {
    size_t i = SignedDigits(t);
    if (i == 0) return false;
    if (i < t.size() && t[i] == u'.') {
        const size_t f = ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        if (i == f) return false;
    }
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
        const size_t e = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        if (i == e) return false;
    }
    return i == t.size();
}

std::string Narrow(std::u16string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t) out += static_cast<char>(c);
    return out;
}

}  // namespace

TValue ParseDriverText(TFieldType kind, std::u16string_view t) {
    const TValue raw{std::u16string(t)};
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint: {
            // Exactly the integer's own text: no sign but '-', no leading zeros.
            if (!IsIntegerText(t) || (t.size() > 1 && t[t[0] == u'-' ? 1 : 0] == u'0')) return raw;
            const std::string n = Narrow(t);
            int64_t v = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (ec != std::errc() || end != n.data() + n.size()) return raw;
            return v;
        }
        case ftFloat: {
            if (!IsNumberText(t)) return raw;
            const std::string n = Narrow(t);
            double v = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
            if (ec != std::errc() || end != n.data() + n.size()) return raw;
            return v;
        }
        case ftBCD: {
            if (!IsNumberText(t)) return raw;
            const std::string n = Narrow(t);
            return ParseDecimalText(n.data(), n.size());
        }
        case ftBoolean:
            if (t == u"0") return false;
            if (t == u"1") return true;
            return raw;
        case ftDate: {
            TDate d;
            if (t.size() != 10 || !IsoDate(t, &d)) return raw;
            return d;
        }
        case ftTime: {
            TTime tm;
            if (t.size() != 8 || !IsoTime(t, &tm)) return raw;
            return tm;
        }
        case ftDateTime: {
            TDate d;
            TTime tm;
            if (t.size() < 19 || t[10] != u' ' || !IsoDate(t.substr(0, 10), &d) ||
                !IsoTime(t.substr(11, 8), &tm))
                return raw;
            uint32_t fraction = 0;
            if (t.size() > 19) {
                // ".f" to ".fffffffff", no trailing zeros beyond the first digit's need.
                if (t[19] != u'.' || t.size() == 20 || t.size() > 29 ||
                    dataset::ReadFractionOfSecond(t, 20, &fraction) != t.size())
                    return raw;
            }
            return TTimeStamp{d.year, d.month, d.day, tm.hour, tm.minute, tm.second, fraction};
        }
        default:
            return raw;
    }
}

}  // namespace ado::odbc
