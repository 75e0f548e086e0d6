#include "text/Cp950.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <stdexcept>

#include "text/IcuConverter.h"

namespace text {
namespace {

// ICU's "windows-950" is Microsoft's table, with the user-defined ranges in private use.
constexpr const char* kCodePage950 = "windows-950";

// Converters keep state between calls, so each thread gets its own.
UConverter* Converter() {
    thread_local IcuConverter conv(kCodePage950);
    return conv.get();
}

}  // namespace

std::u16string Cp950ToUtf16(const std::string& bytes) {
    if (bytes.empty()) return {};
    UConverter* conv = Converter();
    ucnv_resetToUnicode(conv);
    // A byte never yields more than two UTF-16 units.
    std::u16string out(bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

namespace {

// ICU's substitute callback skips default-ignorable characters (U+200B, U+FEFF, ...); the
// system's conversion writes "?" for them as for every other character it cannot map.
void SubstituteEveryCharacter(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                              UChar32, UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
}

}  // namespace

std::string Utf16ToCp950(const std::u16string& wide) {
    if (wide.empty()) return {};
    UConverter* conv = Converter();
    ucnv_resetFromUnicode(conv);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv, "?", 1, &status);
    // The table's best-fit mappings (e with acute accent to "e", soft hyphen to "-"), as the
    // system's conversion uses them without WC_NO_BEST_FIT_CHARS.
    ucnv_setFallback(conv, true);
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, SubstituteEveryCharacter, nullptr, nullptr, nullptr, &status);
    status = U_ZERO_ERROR;
    // A surrogate pair becomes one "?", any other unit at most two bytes.
    std::string out(wide.size() * 2 + 2, '\0');
    int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(wide.data()),
                                static_cast<int32_t>(wide.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Utf16ToUtf8(const std::u16string& wide) {
    std::string out(wide.size() * 3 + 1, '\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n,
                       reinterpret_cast<const UChar*>(wide.data()),
                       static_cast<int32_t>(wide.size()), '?', nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &n,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace text

std::u16string AnsiToWide(const std::string& text) { return text::Cp950ToUtf16(text); }
std::string WideToAnsi(const std::u16string& text) { return text::Utf16ToCp950(text); }
