// The ":name" scan of the query text (ParamCheck), against a plain reference that reads the
// text as characters rather than bytes.
//   - Over valid code page 950 text, the scan and the reference agree on the statement and on
//     the number of parameters; so does the query's command text (the table text composed
//     into "select * from ...", followed by CR LF, as UTF-16).
//   - Over any bytes, the scan does not fail.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ado/components/ADOQuery.h"
#include "fuzz/FuzzSupport.h"
#include "profiles/ConnectionProfiles.h"

using namespace profiles;

namespace {

bool IsNameChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_';
}

struct Reference {
    std::u16string text;
    int params = 0;
};

// Colons outside quotes followed by a name (ASCII letters, digits, "_" and double-byte
// characters) become "?"; "::" is ":"; quotes are ', " and `.
Reference Scan(const std::u16string& sql) {
    auto doubleByte = [](char16_t c) {
        return c >= 0x80 && WideToAnsi(std::u16string(1, c)).size() == 2;
    };
    Reference r;
    char16_t quote = 0;
    for (size_t i = 0; i < sql.size();) {
        const char16_t c = sql[i];
        if (doubleByte(c)) {
            r.text += sql[i++];
        } else if (quote != 0) {
            if (c == quote) quote = 0;
            r.text += sql[i++];
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            r.text += sql[i++];
        } else if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            r.text += u':';
            i += 2;
        } else if (c == u':') {
            size_t j = i + 1;
            while (j < sql.size() && (IsNameChar(sql[j]) || doubleByte(sql[j]))) ++j;
            if (j > i + 1) {
                r.text += u'?';
                ++r.params;
                i = j;
            } else {
                r.text += sql[i++];
            }
        } else {
            r.text += sql[i++];
        }
    }
    return r;
}

void CheckValidText(const std::string& raw) {
    const std::string table = fuzz::FieldBytes(raw);
    const std::string sql = ComposeQueryText(table);
    int params = -1;
    const std::string scanned = ado::ParseSqlParameters(sql, &params);
    const Reference expected = Scan(AnsiToWide(sql));
    FUZZ_CHECK(AnsiToWide(scanned) == expected.text && params == expected.params,
               "text " + fuzz::Escaped(sql) + "\nscan:      " + fuzz::Escaped(scanned) + " (" +
                   std::to_string(params) + ")\nreference: " + fuzz::Escaped(expected.text) + " (" +
                   std::to_string(expected.params) + ")");

    TADOQuery query;
    query.SQL().Clear();
    query.SQL().Add(sql);
    const Reference line = Scan(AnsiToWide(sql + "\r\n"));
    FUZZ_CHECK(query.CommandText() == line.text && query.ParamCount() == line.params,
               "command text " + fuzz::Escaped(query.CommandText()) + " (" +
                   std::to_string(query.ParamCount()) + ")\nreference " + fuzz::Escaped(line.text) +
                   " (" + std::to_string(line.params) + ")");
}

// Any bytes (an edit field never holds invalid code page 950, where a lead byte may take a
// quote or a "?" as its trail): the scan does not fail and never grows the text.
void CheckAnyBytes(const std::string& sql) {
    int params = -1;
    const std::string scanned = ado::ParseSqlParameters(sql, &params);
    FUZZ_CHECK(params >= 0 && scanned.size() <= sql.size(), "bytes " + fuzz::Escaped(sql));
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckValidText(bytes);
    CheckAnyBytes(bytes);
}
