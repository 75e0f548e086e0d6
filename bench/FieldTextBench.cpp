// Cost of the texts the grid shows and parses: one million values of each kind formatted and
// read back, in the C settings and in Persian ones (other digits, a decimal separator outside
// ASCII). Prints "<settings> <kind> format=<ns> parse=<ns>" per value.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"
#include "base/FormatSettings.h"
#include "tests/support/FieldDefs.h"

using namespace ado::dataset;

namespace {

// Builds the value from the index alone, so both settings are timed on the same data. The kinds
// without a case of their own, here ftDateTime, get a timestamp.
TValue ValueOf(TFieldType kind, int64_t i) {
    switch (kind) {
        case ftInteger:
            // Stays within 32 bits for the million indexes used: from -1000000000 at 0 to
            // 1038997961 at 999999.
            return int64_t{i * 2039 - 1000000000};
        case ftBCD:
            return TBcd{(i % 100000) * 100 - 2500000, false};
        case ftFloat:
            return static_cast<double>(i) / 7.0 - 1000.0;
        case ftDate:
            // Days stop at 28, so the date exists in every month: index 30 gives year 1930, month
            // 7, day 3.
            return TDate{static_cast<int16_t>(1900 + i % 200), static_cast<uint8_t>(1 + i % 12),
                         static_cast<uint8_t>(1 + i % 28)};
        default:
            return TTimeStamp{2000,
                              static_cast<uint8_t>(1 + i % 12),
                              static_cast<uint8_t>(1 + i % 28),
                              static_cast<uint8_t>(i % 24),
                              static_cast<uint8_t>(i % 60),
                              static_cast<uint8_t>(i % 59),
                              static_cast<uint32_t>(i % 1000) * 1000000};
    }
}

// Reads the clock when called, so it must directly follow the timed loop: 250 ms over 1000000
// values gives 250.
double NsPer(std::chrono::steady_clock::time_point start, int n) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           n;
}

}  // namespace

int main() {
    constexpr int kValues = 1000000;
    TFormatSettings persian;
    persian.DecimalSeparator = u'\u066b';
    persian.ZeroDigit = U'\u06f0';
    persian.ShortDateFormat = u"yyyy/M/d";
    persian.LongTimeFormat = u"H:mm:ss";
    const std::pair<const char*, TFormatSettings> settings[] = {{"C", TFormatSettings{}},
                                                                {"fa_IR", persian}};
    const std::pair<const char*, TFieldDef> kinds[] = {{"integer", Def(ftInteger)},
                                                       {"numeric(15,2)", Def(ftBCD, 0, 15, 2)},
                                                       {"double", Def(ftFloat)},
                                                       {"date", Def(ftDate)},
                                                       {"timestamp", Def(ftDateTime)}};
    // Summing the parse results keeps them in use, so the optimizer cannot drop the timed parsing.
    size_t sink = 0;
    for (const auto& [settingsName, s] : settings) {
        // The format and parse calls take no settings, so the global is set before either runs,
        // and each text is read back under the settings that wrote it.
        FormatSettings = s;
        for (const auto& [kindName, def] : kinds) {
            std::vector<TValue> values;
            values.reserve(kValues);
            // Values are made before the clock starts, which keeps their cost out of both figures.
            for (int i = 0; i < kValues; ++i) values.push_back(ValueOf(def.DataType, i));
            std::vector<std::u16string> texts(kValues);
            // Takes the cost of first use, such as touching new memory, so that the timed pass
            // below repeats work already done once.
            for (int i = 0; i < kValues; ++i) texts[i] = FormatFieldValue(def, values[i]);  // warm
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kValues; ++i) texts[i] = FormatFieldValue(def, values[i]);
            const double format = NsPer(start, kValues);
            start = std::chrono::steady_clock::now();
            // Parses what the timed pass wrote, so the input is always text in the program's own
            // format.
            for (int i = 0; i < kValues; ++i) sink += ParseFieldText(def, texts[i]).index();
            const double parse = NsPer(start, kValues);
            std::printf("%s %s format=%.0f parse=%.0f\n", settingsName, kindName, format, parse);
        }
    }
    // The exit code is 1 only if every parse gave the variant's first alternative, whose index is
    // 0.
    return sink == 0 ? 1 : 0;
}
