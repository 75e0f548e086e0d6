// The driver's decimal text as the fetch reads it into fixed point, against the typed-text
// parser of decimal fields (both round half away from zero to four places, and keep the text
// beside a value they round).
//   - A text of the common form ([sign] digits [. digits]) reads the same both ways, or
//     overflows the fetch exactly where the typed text is refused; the fetch keeps the text
//     itself beside a value it rounded (more than four nonzero decimals), and only then.
//   - A value's own text (as a cell shows it, in the C settings) reads back as the value.
//   - Any text reads without failing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"
#include "ado/odbc/DriverText.h"
#include "base/FormatSettings.h"
#include "fuzz/FuzzSupport.h"

using namespace ado::dataset;

namespace {

std::string Shown(const TBcd& b) { return b.overflow ? "overflow" : std::to_string(b.scaled); }

// Digits, signs, a point and an exponent, mostly.
std::string SomeDecimal(FuzzedDataProvider& in) {
    static const char kChars[] = "0123456789000999.+-eE ";
    std::string out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < n; ++i)
        out += kChars[in.ConsumeIntegralInRange<size_t>(0, sizeof kChars - 2)];
    return out;
}

bool CommonForm(const std::string& s) {
    size_t i = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
    size_t digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            ++digits;
        else if (s[i] == '.' && points++ == 0)
            continue;
        else
            return false;
    }
    return digits > 0;
}

// Whether a text of the common form has digits other than 0 beyond four decimals.
bool Rounded(const std::string& s) {
    const size_t point = s.find('.');
    return point != std::string::npos && point + 5 < s.size() &&
           s.find_first_not_of('0', point + 5) != std::string::npos;
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    FormatSettings = TFormatSettings{};
    if (in.ConsumeBool()) {
        const std::string raw = in.ConsumeRemainingBytesAsString();
        (void)ado::odbc::ParseDecimalText(raw.data(), raw.size());
        return;
    }
    if (in.ConsumeBool()) {
        const TBcd v{in.ConsumeIntegralInRange<int64_t>(-INT64_MAX, INT64_MAX), false};
        TFieldDef def;
        def.DataType = ftBCD;
        const std::u16string shown = FormatFieldValue(def, v);
        const std::string narrow(shown.begin(), shown.end());
        const TBcd back = ado::odbc::ParseDecimalText(narrow.data(), narrow.size());
        FUZZ_CHECK(back == v,
                   "value " + Shown(v) + " shows as " + narrow + ", reads " + Shown(back));
        return;
    }
    const std::string text = SomeDecimal(in);
    const TBcd fetched = ado::odbc::ParseDecimalText(text.data(), text.size());
    if (!CommonForm(text)) return;
    TFieldDef def;
    def.Name = u"N";
    def.DataType = ftBCD;
    try {
        const TBcd typed =
            std::get<TBcd>(ParseFieldText(def, std::u16string(text.begin(), text.end())));
        // The fetch keeps the database's text beside a rounded value (it locates the row), and
        // typing keeps the typed text there (the row is written with it).
        FUZZ_CHECK(!fetched.overflow && !typed.overflow &&
                       typed.exact.empty() == fetched.exact.empty() &&
                       typed.scaled == fetched.scaled,
                   "text " + text + ": the fetch reads " + Shown(fetched) + ", typed it is " +
                       Shown(typed));
        FUZZ_CHECK(typed.exact.empty() ||
                       ado::odbc::ParseDecimalText(typed.exact.data(), typed.exact.size()) ==
                           TBcd(typed.scaled, false, typed.exact),
                   "text " + text + ": the typed text kept is '" + typed.exact + "'");
        FUZZ_CHECK(fetched.exact == (Rounded(text) ? text : std::string()),
                   "text " + text + ": the fetch keeps the exact text '" + fetched.exact + "'");
        FUZZ_CHECK(!fetched.exact.empty() || fetched == typed,
                   "text " + text + ": read exactly, the fetch differs from the typed value");
    } catch (const EDatabaseError& e) {
        FUZZ_CHECK(fetched.overflow, "text " + text + ": the fetch reads " + Shown(fetched) +
                                         ", typed it is refused: " + e.what());
    }
}
