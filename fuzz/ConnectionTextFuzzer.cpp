// The two profiles' connection texts and the OLE DB connection-string parser.
//   - compose -> AnsiToWide -> parse gives back every key of the profile, each with its
//     trimmed field text, for any field texts; so does the grammar read on the 8-bit text;
//   - a string written by a plain OLE DB writer (keys with "=" doubled, values quoted where
//     they must be) parses to the last value of each key;
//   - any text either parses or fails with EDatabaseError.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/ConnectionString.h"
#include "fuzz/FuzzSupport.h"
#include "profiles/ConnectionProfiles.h"
#include "text/OleDbConnectionString.h"

using namespace profiles;

namespace {

// For texts that must be valid: a refusal is itself a failed property here, reported with the text
// and the parser's message. Nothing is returned after the handler, so the code depends on
// PropertyFailed not coming back. CheckAnyText calls the parser directly, since there a refusal is
// allowed.
ado::odbc::ConnectionProperties Parse(const std::u16string& text) {
    try {
        return ado::odbc::ParseConnectionString(text);
    } catch (const EDatabaseError& e) {
        fuzz::PropertyFailed("the string parses", __FILE__, __LINE__,
                             fuzz::Escaped(text) + "\n" + e.what());
    }
}

void CheckKey(const ado::odbc::ConnectionProperties& props, const std::u16string& key,
              const std::u16string& expected, const std::u16string& text) {
    // Has is asked before Get, so a key that is absent fails even where the expected value is
    // empty.
    FUZZ_CHECK(props.Has(key) && props.Get(key) == expected,
               "key " + fuzz::Escaped(key) + ": expected " + fuzz::Escaped(expected) + ", got " +
                   (props.Has(key) ? fuzz::Escaped(props.Get(key)) : "nothing") + "\nin " +
                   fuzz::Escaped(text));
}

// Trims the 8-bit text first and widens it afterwards, the same order in which the composed text
// is built and then converted.
std::u16string Field(const std::string& raw) { return AnsiToWide(TrimFieldText(raw)); }

// The 8-bit text read by the same grammar: the keys in order, each with its trimmed field.
void CheckNarrow(const std::string& text,
                 const std::vector<std::pair<std::string, std::string>>& expected) {
    const text::OleDbParse<std::string> parsed = text::ParseOleDbConnectionString(text);
    std::string shown;
    for (const auto& p : parsed.pairs)
        shown += "[" + fuzz::Escaped(p.key) + "=" + fuzz::Escaped(p.value) + "]";
    // The size comparison comes first and keeps the index inside parsed.pairs. Unlike CheckKey,
    // this also sees the order of the keys and any key given twice.
    bool same = !parsed.errorAt && parsed.pairs.size() == expected.size();
    for (size_t i = 0; same && i < expected.size(); ++i)
        same =
            parsed.pairs[i].key == expected[i].first && parsed.pairs[i].value == expected[i].second;
    FUZZ_CHECK(same, "8-bit text " + fuzz::Escaped(text) + "\nreads " + shown);
}

void CheckOdbcProfile(FuzzedDataProvider& in) {
    std::string f[4];
    // Four texts of at most 48 bytes before FieldBytes, in the order data source, user, password,
    // catalog.
    for (auto& s : f) s = fuzz::FieldBytes(in.ConsumeRandomLengthString(48));
    const std::string narrow = ComposeOdbcConnectionText(f[0], f[1], f[2], f[3]);
    CheckNarrow(narrow, {{"Provider", "MSDASQL.1"},
                         {"Persist Security Info", "True"},
                         {"Data Source", TrimFieldText(f[0])},
                         {"User ID", TrimFieldText(f[1])},
                         {"Password", TrimFieldText(f[2])},
                         {"Initial Catalog", TrimFieldText(f[3])}});
    // Widens the very text checked above, so both parsers are held to the same composed string.
    const std::u16string text = AnsiToWide(narrow);
    const ado::odbc::ConnectionProperties props = Parse(text);
    CheckKey(props, u"Provider", u"MSDASQL.1", text);
    CheckKey(props, u"Persist Security Info", u"True", text);
    CheckKey(props, u"Data Source", Field(f[0]), text);
    CheckKey(props, u"User ID", Field(f[1]), text);
    CheckKey(props, u"Password", Field(f[2]), text);
    CheckKey(props, u"Initial Catalog", Field(f[3]), text);
    // The lookups above can't see a surplus key. A field text like "x;Foo=1" that broke out of its
    // value would add Foo, and only the count shows it.
    FUZZ_CHECK(props.Size() == 6, "extra keys in " + fuzz::Escaped(text));
}

void CheckIbmda400Profile(FuzzedDataProvider& in) {
    std::string f[3];
    for (auto& s : f) s = fuzz::FieldBytes(in.ConsumeRandomLengthString(48));
    // Three fields and two fixed pairs make five keys; this profile has no Initial Catalog.
    const std::string narrow = ComposeIbmda400ConnectionText(f[0], f[1], f[2]);
    CheckNarrow(narrow, {{"Provider", "IBMDA400.DataSource.1"},
                         {"Persist Security Info", "True"},
                         {"Data Source", TrimFieldText(f[0])},
                         {"User ID", TrimFieldText(f[1])},
                         {"Password", TrimFieldText(f[2])}});
    const std::u16string text = AnsiToWide(narrow);
    const ado::odbc::ConnectionProperties props = Parse(text);
    CheckKey(props, u"Provider", u"IBMDA400.DataSource.1", text);
    CheckKey(props, u"Persist Security Info", u"True", text);
    CheckKey(props, u"Data Source", Field(f[0]), text);
    CheckKey(props, u"User ID", Field(f[1]), text);
    CheckKey(props, u"Password", Field(f[2]), text);
    FUZZ_CHECK(props.Size() == 5, "extra keys in " + fuzz::Escaped(text));
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string TrimmedBlanks(const std::u16string& s) {
    // For a text of blanks only, b runs up to e and the result is empty: with two spaces both are
    // 2, and substr(2, 0) is valid.
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Folds A-Z alone; a letter such as U+00C9 keeps its case and so stays a different key from
// U+00E9.
std::u16string LowerAscii(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// Units drawn mostly from the characters that matter to the format.
std::u16string SomeText(FuzzedDataProvider& in) {
    // The NUL is part of the alphabet, so its length must come from sizeof, less the terminator; a
    // search for the end would stop before the last two characters.
    static const char16_t kAlphabet[] = u"ab =;\"' {}\t\0\u4E3B\u00E9";
    std::u16string out;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
    // An exhausted provider returns zeros, which would pad the text with "a"; the loop ends
    // instead.
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const auto pick = in.ConsumeIntegral<uint8_t>();
        // Three quarters of the picks (below 0xC0) use the alphabet; the others are any 16-bit
        // unit, lone surrogates included.
        out += pick < 0xC0 ? kAlphabet[pick % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)]
                           : static_cast<char16_t>(in.ConsumeIntegral<uint16_t>());
    }
    return out;
}

// A plain writer of the format, to check the parser against.
std::u16string WriteValue(const std::u16string& value) {
    // Quotes only where needed. A leading "=" must be quoted because, next to the "=" that ends
    // the key, it would read as a doubled one. A quote further inside, as in a"b, stays bare.
    const bool quote =
        value.find(u';') != std::u16string::npos ||
        (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value[0] == u'"' ||
                            value[0] == u'\'' || value[0] == u'='));
    if (!quote) return value;
    std::u16string out = u"\"";
    for (char16_t c : value) {
        // A double quote inside a quoted value is doubled: a;"b is written as "a;""b".
        if (c == u'"') out += u'"';
        out += c;
    }
    return out + u"\"";
}

void CheckWrittenString(FuzzedDataProvider& in) {
    std::map<std::u16string, std::u16string> expected;
    std::u16string text;
    const size_t pairs = in.ConsumeIntegralInRange<size_t>(1, 6);
    for (size_t p = 0; p < pairs; ++p) {
        const std::u16string key = TrimmedBlanks(SomeText(in));
        const std::u16string value = SomeText(in);
        // An empty key or one with ";" is left out of both the text and the map. If every pair is
        // skipped, the text is empty and must parse to no keys.
        if (key.empty() || key.find(u';') != std::u16string::npos) continue;
        for (char16_t c : key) {
            text += c;
            if (c == u'=') text += u'=';
        }
        // With the "=" in the key doubled above, key a= and value =x give a==="=x"; as the written
        // pair.
        text += u'=' + WriteValue(value) + u';';
        // A later pair overwrites an earlier one, and the folded key makes "AB" and "ab" one
        // entry, so the lookups below must ignore ASCII case.
        expected[LowerAscii(key)] = value;
    }
    const ado::odbc::ConnectionProperties props = Parse(text);
    for (const auto& [key, value] : expected) CheckKey(props, key, value, text);
    FUZZ_CHECK(props.Size() == expected.size(), "extra keys in " + fuzz::Escaped(text));
}

// Only EDatabaseError is absorbed; another exception type escapes and ends the run as a finding.
void CheckAnyText(const std::u16string& text) {
    try {
        (void)ado::odbc::ParseConnectionString(text);
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            CheckOdbcProfile(in);
            break;
        case 1:
            CheckIbmda400Profile(in);
            break;
        case 2:
            CheckWrittenString(in);
            break;
        default:
            CheckAnyText(fuzz::Units(in.ConsumeRemainingBytesAsString()));
            break;
    }
}
