/*
 * Turns the text a driver returns for a cell into a typed value, or keeps the text when it is not
 * exactly such a value. One template, ReadDriverText, does the strict reading for narrow and wide
 * text alike and hands its result to a callable. ParseDriverText passes a callable that fills a
 * TValue, AppendDriverText one that writes to a snapshot column, and both fall back to the text
 * when the reader returns false. Decimals go through ParseDecimalText, which can also be called
 * directly for drivers that write another decimal point.
 */
#include "ado/odbc/DriverText.h"

#include <charconv>
#include <string>
#include <utility>

#include "ado/dataset/Calendar.h"
#include "ado/dataset/Decimal.h"
#include "ado/odbc/SnapshotPut.h"
#include "text/Cp950.h"

namespace ado::odbc {

TBcd ParseDecimalText(const char* s, size_t n, char decimalPoint) {
    // The driver's own text, kept where the fixed point cannot stand for the value.
    size_t from = 0, to = n;
    while (from < to && s[from] == ' ') ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\0')) --to;
    // Keeps the driver's own point, since this copy, not the one with "." put in, is what the
    // result carries.
    const std::string exact(s + from, to - from);
    std::string_view text = exact;
    // Declared out here because text may become a view of it, which has to stay valid until
    // ReadDecimal has run.
    std::string withPoint;
    if (decimalPoint != '.') {
        const size_t at = exact.find(decimalPoint);
        if (at != std::string::npos) {
            // A point outside ASCII may come with the bytes of its character that follow.
            size_t end = at + 1;
            // With the point given as byte D9 and the text "1", D9 AB, "5", end moves past AB, so
            // both bytes give way to one "." and "1.5" is read. An ASCII point skips nothing.
            while ((decimalPoint & 0x80) != 0 && end < exact.size() && (exact[end] & 0x80) != 0)
                ++end;
            withPoint = exact;
            withPoint.replace(at, end - at, 1, '.');
            text = withPoint;
        }
    }
    const dataset::DecimalReading read = dataset::ReadDecimal(text);
    switch (read.fault) {
        // "1.23456" is held as 1.2346 with "1.23456" beside it; "1.5" loses nothing and carries no
        // text.
        case dataset::DecimalFault::None:
            // Digits the fixed point drops: the value is then held rounded, beside its text.
            return TBcd{read.scaled, false, read.rounded ? exact : std::string()};
        // Marked as overflow like the cases below, but without any text to show for it.
        case dataset::DecimalFault::Malformed:
            return TBcd{0, true};
        case dataset::DecimalFault::NoDigits:  // "NaN", "Infinity": no number to hold
        case dataset::DecimalFault::TooLarge:
            break;
    }
    return TBcd{0, true, exact};
}

namespace {

// Leaves *value untouched on failure. Callers ask for at most four digits, so v cannot overflow.
template <class Char>
bool Digits(std::basic_string_view<Char> t, size_t from, size_t count, int* value) {
    if (from + count > t.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (t[i] < Char('0') || t[i] > Char('9')) return false;
        v = v * 10 + (t[i] - Char('0'));
    }
    *value = v;
    return true;
}

// Looks at the first ten characters only; a caller that allows nothing after them has to check the
// length itself. The size test comes first because the indexing after it relies on it.
template <class Char>
bool IsoDate(std::basic_string_view<Char> t, TDate* d) {
    int y = 0, m = 0, day = 0;
    if (t.size() < 10 || t[4] != Char('-') || t[7] != Char('-') || !Digits(t, 0, 4, &y) ||
        !Digits(t, 5, 2, &m) || !Digits(t, 8, 2, &day))
        return false;
    if (!dataset::IsValidDate(y, m, day)) return false;
    *d = TDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(day)};
    return true;
}

// Like IsoDate, ignores what follows its eight characters. A leap second such as "23:59:60" is
// refused and so stays text.
template <class Char>
bool IsoTime(std::basic_string_view<Char> t, TTime* out) {
    int h = 0, m = 0, sec = 0;
    if (t.size() < 8 || t[2] != Char(':') || t[5] != Char(':') || !Digits(t, 0, 2, &h) ||
        !Digits(t, 3, 2, &m) || !Digits(t, 6, 2, &sec) || h > 23 || m > 59 || sec > 59)
        return false;
    *out = TTime{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec)};
    return true;
}

template <class Char>
bool IsDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// -?digits[.digits][e[+-]digits]
template <class Char>
bool IsNumberText(std::basic_string_view<Char> t, bool allowFraction) {
    size_t i = 0;
    if (i < t.size() && t[i] == Char('-')) ++i;
    const size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    // At least one digit has to precede the point, so ".5" is refused, and the test at f refuses
    // "5." likewise.
    if (i == start) return false;
    if (!allowFraction) return i == t.size();
    if (i < t.size() && t[i] == Char('.')) {
        const size_t f = ++i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        if (i == f) return false;
    }
    if (i < t.size() && (t[i] == Char('e') || t[i] == Char('E'))) {
        ++i;
        if (i < t.size() && (t[i] == Char('+') || t[i] == Char('-'))) ++i;
        const size_t e = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        if (i == e) return false;
    }
    return i == t.size();
}

// Number text (ASCII, checked by IsNumberText) as bytes: the text itself when it is narrow.
std::string_view Narrow(std::string_view t, std::string&) { return t; }
// Each unit is cut to a byte, which loses nothing only because IsNumberText has already passed the
// text. The view returned points into out, so out must outlive it.
std::string_view Narrow(std::u16string_view t, std::string& out) {
    out.assign(t.begin(), t.end());
    return out;
}

// from_chars ignores the locale and reports a value out of range as an error, so an integer one
// past the int64_t maximum, or "1e999" as a double, is refused instead of being clamped.
template <class T>
bool Number(std::string_view n, T* v) {
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), *v);
    return ec == std::errc() && end == n.data() + n.size();
}

// The value of kind that t is exactly, handed to put; false where t is no such value.
template <class Char, class Put>
bool ReadDriverText(TFieldType kind, std::basic_string_view<Char> t, Put&& put) {
    std::string buffer;
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint: {
            // Exactly the integer's own text: no sign but '-', no leading zeros.
            int64_t v = 0;
            // Skips a "-" to find the first digit: "0" passes by its length, while "007" and "-0"
            // are refused, because writing the integer back would not give the same text.
            if (!IsNumberText(t, false) || (t.size() > 1 && t[t[0] == Char('-') ? 1 : 0] == '0') ||
                !Number(Narrow(t, buffer), &v))
                return false;
            put(v);
            return true;
        }
        case ftFloat: {
            double v = 0;
            // IsNumberText has to come first: from_chars alone would also take "inf" and "nan" for
            // a double.
            if (!IsNumberText(t, true) || !Number(Narrow(t, buffer), &v)) return false;
            put(v);
            return true;
        }
        case ftBCD: {
            // Once the form is right this case succeeds even for a number too large for the fixed
            // point; the TBcd then carries the overflow mark and the text.
            if (!IsNumberText(t, true)) return false;
            const std::string_view n = Narrow(t, buffer);
            put(ParseDecimalText(n.data(), n.size()));
            return true;
        }
        case ftBoolean:
            if (t.size() != 1 || (t[0] != Char('0') && t[0] != Char('1'))) return false;
            put(t[0] == Char('1'));
            return true;
        case ftDate: {
            TDate d;
            if (t.size() != 10 || !IsoDate(t, &d)) return false;
            put(d);
            return true;
        }
        case ftTime: {
            TTime tm;
            if (t.size() != 8 || !IsoTime(t, &tm)) return false;
            put(tm);
            return true;
        }
        case ftDateTime: {
            TDate d;
            TTime tm;
            // The length is tested before t[10] is read and before substr(11, 8), which would
            // otherwise throw or come back short.
            if (t.size() < 19 || t[10] != Char(' ') || !IsoDate(t.substr(0, 10), &d) ||
                !IsoTime(t.substr(11, 8), &tm))
                return false;
            uint32_t fraction = 0;
            if (t.size() > 19) {
                // ".f" to ".fffffffff", no trailing zeros beyond the first digit's need.
                if (t[19] != Char('.') || t.size() == 20 || t.size() > 29 ||
                    dataset::ReadFractionOfSecond(t, 20, &fraction) != t.size())
                    return false;
            }
            // Reached with fraction still 0 when the text ends at the seconds, as in "2024-01-31
            // 08:30:00".
            put(TTimeStamp{d.year, d.month, d.day, tm.hour, tm.minute, tm.second, fraction});
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

TValue ParseDriverText(TFieldType kind, std::u16string_view t) {
    TValue v;
    // The reader calls put at most once, as its last step before returning true, so a refused text
    // never leaves a partly read value in v.
    if (!ReadDriverText(kind, t, [&](auto value) { v = std::move(value); })) v = std::u16string(t);
    return v;
}

TValue ParseDriverText(TFieldType kind, std::string_view utf8) {
    TValue v;
    if (!ReadDriverText(kind, utf8, [&](auto value) { v = std::move(value); }))
        v = text::Utf8ToUtf16(std::string(utf8));
    return v;
}

// Exactly one cell is appended per call: SnapshotPut is not invoked when the reader returns false,
// and only then does the fallback append. A new case in ReadDriverText that called put and then
// failed would add two cells and break this.
void AppendDriverText(dataset::Snapshot& snap, int col, TFieldType kind, std::string_view utf8) {
    // Text that is no value of the kind (rare) is kept as ParseDriverText keeps it.
    if (!ReadDriverText(kind, utf8, SnapshotPut{snap, col}))
        snap.AppendValue(col, ParseDriverText(kind, utf8));
}

}  // namespace ado::odbc
