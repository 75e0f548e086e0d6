// The provider registrations file: "[provider]" sections with a "Template=" line.
//   - A file written section by section, with comments, other keys and blank lines between,
//     reads back as each provider's last template (names case-insensitive, both trimmed).
//   - Any text reads without failing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ado/odbc/ConnectionString.h"
#include "fuzz/FuzzSupport.h"
#include "text/Cp950.h"

namespace {

// CheckWrittenFile trims before writing, so its expected map already holds the form that the
// reader must return.
std::string Trimmed(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    // Text of whitespace alone has to stop here, since substr would throw on npos.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Folds A to Z only; other units stay as they are.
std::u16string LowerAscii(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// No piece holds a line feed, so a name or template stays on one line of the file. The pieces
// include a lone UTF-8 lead byte and the file's own punctuation.
std::string SomeText(FuzzedDataProvider& in) {
    static const char* const kPieces[] = {
        "a", "B",      " ",      "\t",           "=",    ";", "#", "[", "]", "{",
        "}", "%HOST%", "DRIVER", "\xE5\xBA\xAB", "\xC3", "\r"};
    std::string out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < n; ++i)
        out += kPieces[in.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    return out;
}

void CheckWrittenFile(FuzzedDataProvider& in) {
    std::map<std::u16string, std::u16string> expected;
    std::string file;
    const size_t sections = in.ConsumeIntegralInRange<size_t>(0, 5);
    for (size_t s = 0; s < sections; ++s) {
        const std::string name = Trimmed(SomeText(in));
        std::string templ = Trimmed(SomeText(in));
        // A section without a name is neither written nor expected, though both its texts have
        // been drawn by then.
        if (name.empty()) continue;
        // The name may itself hold brackets: for "a]b" the line is "[a]b]", and the whole name
        // must read back.
        file += (in.ConsumeBool() ? "[" : "  [") + name + "]\n";
        // None of these fillers may affect the result; the commented-out Template line in
        // particular must not be read as a value.
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                file += "; a comment\n";
                break;
            case 1:
                file += "Driver = x\n\n";
                break;
            case 2:
                file += "# Template=no\n";
                break;
            default:
                break;
        }
        file += (in.ConsumeBool() ? "Template=" : " template = ") + templ + "\n";
        // Assignment lets a later section replace an earlier one: "[B]" followed by "[b]" leaves a
        // single entry under "b".
        expected[LowerAscii(text::Utf8ToUtf16(name))] = text::Utf8ToUtf16(templ);
    }
    const auto read = ado::odbc::ParseProviderFile(file);
    std::string shown;
    for (const auto& [k, v] : read)
        shown += "[" + fuzz::Escaped(k) + "] " + fuzz::Escaped(v) + "\n";
    // Comparing whole maps also catches sections that the reader adds or loses.
    FUZZ_CHECK(read == expected, "file:\n" + fuzz::Escaped(file) + "\nread:\n" + shown);
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The first draw picks the mode. For arbitrary text the result is dropped, so only a crash or
    // an escaping exception counts as a failure.
    if (in.ConsumeBool())
        CheckWrittenFile(in);
    else
        (void)ado::odbc::ParseProviderFile(in.ConsumeRemainingBytesAsString());
}
