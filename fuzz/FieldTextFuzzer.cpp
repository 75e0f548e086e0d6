// The typed text of every editable field kind, in the regional formats of every locale
// (fuzz/locales.tsv, as the program reads them from Qt).
//   - The editor's text of a value passes the editor's own character filter and parses back to
//     the value exactly.
//   - The cell's text parses back to the value.
//   - Any text that parses gives a value whose editor text parses back to it; a decimal typed
//     with more than four places keeps its text, within the column's scale, to be written.
//   - Parsing fails only with EDatabaseError.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Decimal.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"
#include "base/FormatSettings.h"
#include "fuzz/FuzzSupport.h"
#include "text/Cp950.h"

using namespace ado::dataset;

namespace {

// One row of the locale table: the name, in UTF-8, serves the failure messages, and the settings
// become the global FormatSettings for a run.
struct Locale {
    std::string name;
    TFormatSettings settings;
};

// Joins a surrogate pair into one code point: D83A DD50 gives 0x10000 + (0x3A << 10) + 0x150 =
// 0x1E950. An empty or longer text gives 0, which Assign takes as a failure.
char32_t CodePoint(const std::u16string& s) {
    if (s.size() == 2 && s[0] >= 0xD800 && s[0] <= 0xDBFF)
        return 0x10000 + ((static_cast<char32_t>(s[0]) - 0xD800) << 10) + (s[1] - 0xDC00);
    return s.size() == 1 ? s[0] : 0;
}

// Columns by the names of the header line; a setting the table does not name keeps its default.
bool Assign(TFormatSettings& f, const std::u16string& name, const std::u16string& v) {
    // Pairs a header name with a pointer to the member it sets, so one loop serves all the text
    // settings.
    struct Text {
        const char16_t* name;
        std::u16string TFormatSettings::*field;
    };
    static const Text texts[] = {{u"ShortDateFormat", &TFormatSettings::ShortDateFormat},
                                 {u"LongDateFormat", &TFormatSettings::LongDateFormat},
                                 {u"ShortTimeFormat", &TFormatSettings::ShortTimeFormat},
                                 {u"LongTimeFormat", &TFormatSettings::LongTimeFormat},
                                 {u"TimeAMString", &TFormatSettings::TimeAMString},
                                 {u"TimePMString", &TFormatSettings::TimePMString},
                                 {u"TrueString", &TFormatSettings::TrueString},
                                 {u"FalseString", &TFormatSettings::FalseString}};
    // The comma operator in the return stores the value and then yields true; a text setting takes
    // any value, even an empty one.
    for (const Text& t : texts)
        if (name == t.name) return f.*t.field = v, true;
    struct Char {
        const char16_t* name;
        char16_t TFormatSettings::*field;
    };
    static const Char chars[] = {{u"DecimalSeparator", &TFormatSettings::DecimalSeparator},
                                 {u"ThousandSeparator", &TFormatSettings::ThousandSeparator},
                                 {u"DateSeparator", &TFormatSettings::DateSeparator},
                                 {u"TimeSeparator", &TFormatSettings::TimeSeparator}};
    // A separator must be exactly one UTF-16 unit. Otherwise nothing is stored and the false
    // result makes LoadLocales drop the whole row.
    for (const Char& c : chars)
        if (name == c.name) return v.size() == 1 && (f.*c.field = v[0], true);
    // Kept as a code point, since a script's digits may lie beyond the 16-bit range.
    if (name == u"ZeroDigit") return (f.ZeroDigit = CodePoint(v)) != 0;
    // An unknown header name fails for every row that has the column, so a misspelt heading leaves
    // only the defaults and LoadLocales aborts.
    return false;
}

// Empty columns in the middle of a line are kept, but getline yields none after a final tab: "a",
// tab, "b", tab gives two columns, not three. Such a row may then differ in length from the header
// and be skipped.
std::vector<std::u16string> Columns(const std::string& line) {
    std::vector<std::u16string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(text::Utf8ToUtf16(col));
    return cols;
}

std::vector<Locale> LoadLocales() {
    // The default settings come first, whatever the table holds, so index 0 is the plain
    // configuration.
    std::vector<Locale> out{{"defaults", TFormatSettings{}}};
    std::ifstream in(AS400_FUZZ_LOCALES);
    std::string line;
    std::getline(in, line);
    const std::vector<std::u16string> header = Columns(line);
    while (std::getline(in, line)) {
        const std::vector<std::u16string> cols = Columns(line);
        // Values are matched to settings by position, so a row of another length can't be assigned
        // reliably; this also keeps header[i] in range.
        if (cols.size() != header.size()) continue;
        Locale l{text::Utf16ToUtf8(cols[0]), TFormatSettings{}};
        bool ok = true;
        // Column 0 is the name, so settings start at 1. After the first failure the short circuit
        // leaves ok false and assigns nothing more.
        for (size_t i = 1; i < cols.size(); ++i) ok = ok && Assign(l.settings, header[i], cols[i]);
        if (ok) out.push_back(std::move(l));
    }
    // A file that can't be opened gives no rows and no error of its own. Stopping here keeps the
    // fuzzer from running on with little more than the defaults.
    if (out.size() < 100) {
        std::fprintf(stderr, "%s: expected the locale table\n", AS400_FUZZ_LOCALES);
        std::abort();
    }
    return out;
}

const std::vector<Locale>& Locales() {
    // Loaded on the first call and kept for the life of the process, so the file is read once and
    // references to its entries stay valid between runs.
    static const std::vector<Locale> locales = LoadLocales();
    return locales;
}

// TestOne picks from this list by index. The four string kinds have no case of their own in
// SomeValue and use its default branch, so a kind added here needs a case there unless it holds
// text.
const TFieldType kEditableKinds[] = {ftString,   ftFixedChar, ftWideString, ftFixedWideChar,
                                     ftSmallint, ftWord,      ftInteger,    ftLargeint,
                                     ftFloat,    ftBCD,       ftDate,       ftTime,
                                     ftDateTime, ftBoolean,   ftGuid};

bool SameValue(const TValue& a, const TValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    // Doubles are compared by their bytes, because == would take -0.0 for 0.0 and would never
    // match a NaN. Two NaNs count as the same whatever their payload, as text can't carry it.
    if (x != nullptr && y != nullptr)
        return (std::isnan(*x) && std::isnan(*y)) || std::memcmp(x, y, sizeof *x) == 0;
    return a == b;
}

std::string Shown(const TValue& v) {
    // std::visit needs an overload for each alternative of TValue, so a new alternative must be
    // added here for the file to compile.
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[40];
            // Seventeen significant digits tell any two different doubles apart, so a failure
            // message shows even a difference in the last bit.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            return buf;
        }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const TBcd& b) const {
            return "bcd " + std::to_string(b.scaled) + (b.overflow ? " overflow" : "") +
                   (b.exact.empty() ? "" : " = " + b.exact);
        }
        std::string operator()(const TDate& d) const {
            char buf[40];
            std::snprintf(buf, sizeof buf, "date %d-%d-%d", d.year, d.month, d.day);
            return buf;
        }
        std::string operator()(const TTime& t) const {
            char buf[40];
            std::snprintf(buf, sizeof buf, "time %d:%d:%d", t.hour, t.minute, t.second);
            return buf;
        }
        std::string operator()(const TTimeStamp& t) const {
            char buf[64];
            std::snprintf(buf, sizeof buf, "timestamp %d-%d-%d %d:%d:%d.%09u", t.year, t.month,
                          t.day, t.hour, t.minute, t.second, static_cast<unsigned>(t.fraction));
            return buf;
        }
        std::string operator()(const std::u16string& s) const {
            return "'" + fuzz::Escaped(s) + "'";
        }
        std::string operator()(const TBytes&) const { return "bytes"; }
    };
    return std::visit(Visitor{}, v);
}

std::string Context(const Locale& locale, const TFieldDef& def, const TValue& v,
                    const std::u16string& text) {
    // Gathers the settings, the column's attributes and the value, because the outcome of a parse
    // can depend on each of them and a message with the text alone couldn't be followed.
    return "locale " + locale.name + " (date " + fuzz::Escaped(locale.settings.ShortDateFormat) +
           ", time " + fuzz::Escaped(locale.settings.LongTimeFormat) + ", AM " +
           fuzz::Escaped(locale.settings.TimeAMString) + ", PM " +
           fuzz::Escaped(locale.settings.TimePMString) + ", decimal " +
           fuzz::Escaped(std::u16string(1, locale.settings.DecimalSeparator)) + ")\nkind " +
           std::to_string(def.DataType) + " size " + std::to_string(def.Size) + " precision " +
           std::to_string(def.Precision) + " scale " + std::to_string(def.Scale) + "\nvalue " +
           Shown(v) + "\ntext '" + fuzz::Escaped(text) + "'";
}

// Parses, failing the property on anything but the conversion error; empty when refused.
bool TryParse(const TFieldDef& def, const std::u16string& text, TValue& out, std::string& error) {
    // On success error is left as it was, so callers pass it empty and read an empty error as
    // "parsed". On refusal out is not assigned. Other exception types pass through and end the
    // run.
    try {
        out = ParseFieldText(def, text);
        return true;
    } catch (const EDatabaseError& e) {
        error = e.what();
        return false;
    }
}

int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The century rule matters for the generated dates: 1900 has 28 days in February, 2000 has 29.
    // The month must be 1 to 12, as it indexes the table.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A value the field can hold and the editor can give, with the field's size or places.
TValue SomeValue(FuzzedDataProvider& in, TFieldDef& def) {
    // Besides returning a value this shapes def: a decimal sets Precision and Scale, a GUID and
    // the strings set Size. The other kinds leave def alone.
    switch (def.DataType) {
        case ftSmallint:
            return static_cast<int64_t>(in.ConsumeIntegral<int16_t>());
        case ftWord:
            return static_cast<int64_t>(in.ConsumeIntegral<uint16_t>());
        case ftInteger:
            return static_cast<int64_t>(in.ConsumeIntegral<int32_t>());
        case ftLargeint:
            return in.ConsumeIntegral<int64_t>();
        case ftFloat: {
            // Any bit pattern is used as a double, so infinities, NaNs, subnormals and -0.0 all
            // come up.
            const uint64_t bits = in.ConsumeIntegral<uint64_t>();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case ftBCD: {
            // Precision 0 stands for a column without limits, whose value is left as drawn. The
            // scale stays within four, the places that scaled can hold, and within the precision.
            def.Precision = in.ConsumeIntegralInRange(0, 20);
            def.Scale =
                in.ConsumeIntegralInRange(0, def.Precision > 0 ? std::min(def.Precision, 4) : 4);
            // The fetch holds a decimal only down to -INT64_MAX (below, it is an overflow).
            int64_t scaled = in.ConsumeIntegralInRange<int64_t>(-INT64_MAX, INT64_MAX);
            if (def.Precision > 0) {
                // scaled counts ten-thousandths, so unit is the smallest step of the column. With
                // Scale 2 it is 100, and 123456 (12.3456) is cut to 123400 (12.34).
                int64_t unit = 1;
                for (int k = def.Scale; k < 4; ++k) unit *= 10;
                scaled = scaled / unit * unit;
                // Fourteen integer digits give a bound of 10^18, which fits int64_t; fifteen would
                // need 10^19 and overflow.
                if (def.Precision - def.Scale <= 14) {
                    // Within the column's integer digits (beyond 14 every value is).
                    int64_t bound = 10000;
                    // Drops the leading digits that don't fit. Precision 5 and Scale 2 give a
                    // bound of 10^7, so 12345678900 (1234567.89) becomes 5678900 (567.89).
                    for (int k = 0; k < def.Precision - def.Scale; ++k) bound *= 10;
                    scaled %= bound;
                    scaled = scaled / unit * unit;
                }
            }
            return TBcd{scaled, false};
        }
        case ftDate: {
            TDate d;
            d.year = static_cast<int16_t>(in.ConsumeIntegralInRange(1, 9999));
            d.month = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, 12));
            // Drawn last because its range depends on the year and month already set.
            d.day = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, DaysIn(d.year, d.month)));
            return d;
        }
        case ftTime: {
            TTime t;
            t.hour = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 23));
            t.minute = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 59));
            t.second = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 59));
            return t;
        }
        case ftDateTime: {
            TTimeStamp t;
            t.year = static_cast<int16_t>(in.ConsumeIntegralInRange(1, 9999));
            t.month = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, 12));
            t.day = static_cast<uint8_t>(in.ConsumeIntegralInRange(1, DaysIn(t.year, t.month)));
            t.hour = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 23));
            t.minute = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 59));
            t.second = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 59));
            // The fraction counts billionths of a second; when the draw is false it keeps its
            // default.
            if (in.ConsumeBool()) t.fraction = in.ConsumeIntegralInRange<uint32_t>(0, 999999999);
            return t;
        }
        case ftBoolean:
            return in.ConsumeBool();
        case ftGuid: {
            static const char kHex[] = "0123456789ABCDEF";
            std::u16string g = u"{";
            for (int i = 0; i < 32; ++i) {
                // Dashes go in before digits 8, 12, 16 and 20, giving groups of 8-4-4-4-12. With
                // 32 digits, 4 dashes and 2 braces the text is 38 long, which is the Size set
                // below.
                if (i == 8 || i == 12 || i == 16 || i == 20) g += u'-';
                g += static_cast<char16_t>(kHex[in.ConsumeIntegralInRange(0, 15)]);
            }
            def.Size = 38;
            return g + u"}";
        }
        default: {
            std::u16string s = fuzz::Units(in.ConsumeRandomLengthString(40));
            // Size in characters as the database counts them, at least the value's.
            int chars = 0;
            // A surrogate pair counts once: the body steps over its second unit and the loop step
            // adds one character. "A" and a pair are three units but two characters. A lone
            // surrogate counts as one.
            for (size_t i = 0; i < s.size(); ++i, ++chars)
                if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                    s[i + 1] <= 0xDFFF)
                    ++i;
            // Up to three characters of slack, so both a text that fills the column exactly and
            // one with room to spare are tried.
            def.Size = chars + in.ConsumeIntegralInRange(0, 3);
            // Only an empty text without slack gets here; it keeps Size 0 about half the time.
            if (def.Size == 0) def.Size = in.ConsumeBool() ? 0 : 1;
            return s;
        }
    }
}

void CheckValue(const Locale& locale, const TFieldDef& def, const TValue& v) {
    // The editor's text has to pass two tests: each unit goes through the filter that guards
    // typing, then the whole is parsed. A character the filter refused could be shown by the
    // editor but not typed again.
    const std::u16string edit = FieldEditText(def, v);
    for (char16_t c : edit)
        FUZZ_CHECK(FieldAcceptsChar(def, c), Context(locale, def, v, edit) +
                                                 "\nthe editor refuses '" +
                                                 fuzz::Escaped(std::u16string(1, c)) + "'");
    TValue parsed;
    std::string error;
    FUZZ_CHECK(
        TryParse(def, edit, parsed, error) && SameValue(parsed, v),
        Context(locale, def, v, edit) + "\nparsed " + (error.empty() ? Shown(parsed) : error));

    // The cell's text is made by another formatter and gets its own round trip. It isn't put
    // through the character filter, as nobody types it.
    const std::u16string shown = FormatFieldValue(def, v);
    // TryParse doesn't empty error itself, so it is reset before being used again.
    error.clear();
    const bool ok = TryParse(def, shown, parsed, error);
    FUZZ_CHECK(ok, Context(locale, def, v, shown) + "\nthe cell's text: " + error);
    FUZZ_CHECK(SameValue(parsed, v),
               Context(locale, def, v, shown) + "\nthe cell's text reads " + Shown(parsed));
}

// Texts made mostly of what the formats are made of.
std::u16string SomeText(FuzzedDataProvider& in, const TFormatSettings& f) {
    // The locale's own separators and AM/PM texts are mixed with fixed ones, so texts come close
    // to valid in the current formats and also carry separators of other locales.
    const std::u16string pieces[] = {u"0",
                                     u"1",
                                     u"2",
                                     u"5",
                                     u"9",
                                     u"12",
                                     u"31",
                                     u"59",
                                     u"+",
                                     u"-",
                                     u".",
                                     u",",
                                     u":",
                                     u"/",
                                     u" ",
                                     u"e",
                                     u"E",
                                     u"T",
                                     u"f",
                                     u"\u3000",
                                     std::u16string(1, f.DecimalSeparator),
                                     std::u16string(1, f.ThousandSeparator),
                                     f.TimeAMString,
                                     f.TimePMString,
                                     u"9999",
                                     u"0000",
                                     u"inf",
                                     u"nan"};
    std::u16string out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 16);
    // Stops when the input runs out; the zeros returned from then on would append "0" pieces.
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const auto pick = in.ConsumeIntegral<uint8_t>();
        // Fifteen in sixteen picks (below 0xF0) take a piece; the others add one arbitrary unit.
        out += pick < 0xF0
                   ? pieces[pick % std::size(pieces)]
                   : std::u16string(1, static_cast<char16_t>(in.ConsumeIntegral<uint16_t>()));
    }
    return out;
}

void CheckText(const Locale& locale, const TFieldDef& def, const std::u16string& text) {
    TValue v;
    std::string error;
    // A refused text proves nothing more, and a null has no value to bring back.
    if (!TryParse(def, text, v, error) || IsNullValue(v)) return;
    // A decimal typed with more than four places holds the four-place value, which the cell
    // shows, beside the text it is written with and the editor opens on: digits and a point that
    // read as that value, within the column's scale.
    if (auto* bcd = std::get_if<TBcd>(&v); bcd != nullptr && !bcd->exact.empty()) {
        const std::string& exact = bcd->exact;
        const size_t point = exact.find('.');
        // Without a precision there is no scale to keep to. Otherwise "1.23456" has its point at 1
        // and a length of 7, so 7 - 1 - 1 = 5 places, and Scale must be at least 5.
        const bool withinScale =
            def.Precision == 0 ||
            (point != std::string::npos && static_cast<int>(exact.size() - point - 1) <= def.Scale);
        // For "1.23456" scaled must be 12346, the value rounded to four places. A final 0 is ruled
        // out too, so the kept text has no padding zeros.
        FUZZ_CHECK(IsPlainDecimalText(exact) && withinScale &&
                       ReadDecimal(exact).scaled == bcd->scaled && exact.back() != '0',
                   Context(locale, def, v, text) + "\nthe text to write is '" + exact + "'");
    }
    // Compares values and not texts, since different typed texts can give one value. What the
    // editor shows only has to lead back to that value.
    const std::u16string edit = FieldEditText(def, v);
    TValue again;
    FUZZ_CHECK(TryParse(def, edit, again, error) && SameValue(again, v),
               Context(locale, def, v, text) + "\neditor text '" + fuzz::Escaped(edit) +
                   "' parses to " + (error.empty() ? Shown(again) : error));
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // LoadLocales has made sure of at least 100 entries, so size() - 1 can't wrap around.
    const Locale& locale = Locales()[in.ConsumeIntegralInRange<size_t>(0, Locales().size() - 1)];
    // The formatting and parsing calls take no settings argument, so the global must be set before
    // any of them. Setting it on every run also keeps one input from affecting the next.
    FormatSettings = locale.settings;
    TFieldDef def;
    def.Name = u"F";
    def.DataType =
        kEditableKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kEditableKinds) - 1)];
    if (in.ConsumeBool()) {
        // CheckValue takes def by reference, so it sees the Size, Precision and Scale that
        // SomeValue sets while the arguments are evaluated.
        CheckValue(locale, def, SomeValue(in, def));
    } else {
        if (def.DataType == ftBCD) {
            def.Precision = in.ConsumeIntegralInRange(0, 20);
            // Goes up to 6, past the four places of the stored value, so that CheckText also meets
            // columns that can hold a decimal text longer than four places. The scale isn't tied
            // to the precision here.
            def.Scale = in.ConsumeIntegralInRange(0, 6);
        }
        // Small sizes against texts of up to 16 pieces, so texts longer than the column come up as
        // well as ones that fit.
        def.Size = in.ConsumeIntegralInRange(0, 8);
        CheckText(locale, def, SomeText(in, locale.settings));
    }
}
