#pragma once

// The OLE DB connection-string grammar, "Key=value;Key2=value2", written once for the 8-bit
// connection text (code page 950 or UTF-8: the bytes it looks at never occur inside a
// double-byte character) and for its UTF-16 conversion.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace text {

template <class String>
struct OleDbPair {
    String key;    // as written, trimmed, "==" read as "="
    String value;  // unquoted; an unquoted value trimmed
};

template <class String>
struct OleDbParse {
    std::vector<OleDbPair<String>> pairs;  // in order, repeats kept
    std::optional<std::size_t> errorAt;    // index of the offending character, when malformed
};

// Reads keys up to a single "=" (a doubled "==" stands for "=" in a key); a value runs to the
// next ";" and is trimmed, unless it opens with a double or single quote: then it runs to the
// matching quote, a doubled quote standing for one, and only blanks may follow it before ";".
OleDbParse<std::string> ParseOleDbConnectionString(const std::string& text);
OleDbParse<std::u16string> ParseOleDbConnectionString(const std::u16string& text);

// The value as it must follow "Key=" so that the parser reads it back whole: unchanged unless
// it holds ";" or NUL, or begins with a quote or "=", then quoted (in single quotes when it holds
// a double quote and no single one, else in double quotes with each double quote doubled).
// Expects a value without blanks or control codes at its ends, as trimming leaves it.
std::string OleDbValueText(const std::string& value);
std::u16string OleDbValueText(const std::u16string& value);

}  // namespace text
