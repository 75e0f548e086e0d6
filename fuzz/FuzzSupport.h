#pragma once

// What every fuzz target shares: the entry point, failing a property so that the input is
// kept, and readable renderings of the texts involved.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Each target's body; libFuzzer's entry point calls it.
void TestOne(const uint8_t* data, size_t size);

// Prints the property and the detail, then aborts, so that libFuzzer reports a crash and
// writes the input as a reproducer. With AS400_FUZZ_KEEP_GOING=DIR (long runs), it keeps the
// first inputs of each failing check in DIR instead and goes on with the next input.
[[noreturn]] void PropertyFailed(const char* property, const char* file, int line,
                                 const std::string& detail);

// Non-ASCII units and control characters as \uXXXX.
std::string Escaped(const std::u16string& text);
// Bytes outside printable ASCII as \xHH.
std::string Escaped(const std::string& bytes);

// The bytes as an edit field can hold them: code page 950 text that converts back to itself
// (what the window produces from what the operator typed).
std::string FieldBytes(const std::string& raw);

// UTF-16 units from bytes, two by two, little-endian (an odd last byte is dropped).
std::u16string Units(const std::string& bytes);

}  // namespace fuzz

// The detail is built only when the property fails.
#define FUZZ_CHECK(condition, detail)                                                     \
    do {                                                                                  \
        if (!(condition)) ::fuzz::PropertyFailed(#condition, __FILE__, __LINE__, detail); \
    } while (0)
