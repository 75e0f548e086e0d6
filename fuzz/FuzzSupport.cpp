/*
 * Connects libFuzzer's entry point to the target's TestOne and turns a failed property into an
 * abort or a saved input. The entry point records the input at file level before the body runs,
 * because PropertyFailed receives only text yet has to hash and write those bytes. In a long run
 * PropertyFailed leaves the body by throwing KeptGoing, which the entry point catches to finish
 * that input normally.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "text/Cp950.h"

namespace fuzz {
namespace {

// Thrown to leave the input at hand when the run keeps going.
struct KeptGoing {};

// Borrowed from libFuzzer, not copied: valid only during the current call of the entry point.
const uint8_t* currentData = nullptr;
size_t currentSize = 0;

// Inputs kept per failing check in a long run.
constexpr int kKeptPerCheck = 5;

uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

std::string BaseName(const char* path) {
    std::string s(path);
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

void PropertyFailed(const char* property, const char* file, int line, const std::string& detail) {
    static std::map<std::pair<std::string, int>, int> failures;
    const char* keepDir = std::getenv("AS400_FUZZ_KEEP_GOING");
    const std::string site = BaseName(file) + ":" + std::to_string(line);
    // A new key starts at zero, so the first failure of a check makes this 1.
    int& count = failures[{BaseName(file), line}];
    ++count;
    if (keepDir == nullptr || count == 1)
        std::fprintf(stderr, "\n==== PROPERTY FAILED at %s: %s\n%s\n", site.c_str(), property,
                     detail.c_str());
    std::fflush(stderr);
    // A variable that is set but empty aborts just as an unset one does.
    if (keepDir == nullptr || *keepDir == '\0') std::abort();
    if (count <= kKeptPerCheck) {
        char name[64];
        // Named by content, so the same input failing the same check again rewrites its file,
        // though it still counts towards the limit.
        std::snprintf(name, sizeof name, "-%016llx",
                      static_cast<unsigned long long>(Fnv1a(currentData, currentSize)));
        const std::string path = std::string(keepDir) + "/property-" + BaseName(file) + "-" +
                                 std::to_string(line) + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(currentData, 1, currentSize, f);
            std::fclose(f);
        }
    }
    if (count == 10 || count == 1000 || count == 100000)
        std::fprintf(stderr, "==== %s has failed %d times\n", site.c_str(), count);
    // KeptGoing has no base class, so a target's handler for EDatabaseError lets it through.
    throw KeptGoing{};
}

std::string Escaped(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        // The backslash is escaped too, so a literal one cannot be mistaken for the start of an
        // escape.
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        // Without the unsigned step, a byte such as 0xE5 could be negative and widen to FFFFFFE5.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string FieldBytes(const std::string& raw) { return WideToAnsi(AnsiToWide(raw)); }

std::u16string Units(const std::string& bytes) {
    std::u16string out;
    // Written as i + 1 < size because size - 1 would wrap around on empty input. Bytes 41 00 give
    // U+0041.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    return out;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::currentData = data;
    fuzz::currentSize = size;
    try {
        fuzz::TestOne(data, size);
    } catch (const fuzz::KeptGoing&) {
    }
    return 0;
}
