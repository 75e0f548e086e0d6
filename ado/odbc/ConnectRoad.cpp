/*
 * Both answers come from running a connection string through DriverManagerAttributes, so they rest
 * on the same reading rules as ResolveConnection's own check. WideReadsAsComposed parses the
 * string twice, once as UTF-8 and once cut to low bytes, and compares the two lists pair by pair.
 * DriverLibraryOf takes the driver or data source from the parsed list and turns to the ini files
 * only for what the list leaves open.
 */
#include "ado/odbc/ConnectRoad.h"

#include <odbcinst.h>

#include "ado/odbc/ConnectionString.h"
#include "text/Ascii.h"
#include "text/Cp950.h"

namespace ado::odbc {

namespace {

// What unixODBC makes of a wide string to read it: each unit's low byte.
std::string LowBytes(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) out += static_cast<char>(c & 0xFF);
    return out;
}

bool ChoosesTheDriver(const std::string& keyword) {
    const std::string k = text::LowerAscii(keyword);
    return k == "dsn" || k == "driver" || k == "filedsn";
}

// The value of the first keyword of attributes named one of those, in any case.
std::string Find(const OdbcAttributes& attributes, const char* name) {
    for (const auto& [k, v] : attributes)
        if (text::LowerAscii(k) == name) return v;
    return {};
}

std::string ProfileString(const std::string& section, const char* key, const char* file) {
    char value[1024] = {};
    SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file);
    return value;
}

}  // namespace

bool WideReadsAsComposed(const std::u16string& s) {
    const std::string utf8 = text::Utf16ToUtf8(s);
    if (text::IsAscii(utf8)) return false;
    const OdbcAttributes ours = DriverManagerAttributes(utf8);
    const OdbcAttributes read = DriverManagerAttributes(LowBytes(s));
    if (ours.size() != read.size()) return false;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].first != read[i].first) return false;
        if (ChoosesTheDriver(ours[i].first) && !text::IsAscii(ours[i].second)) return false;
        // Our value goes back to UTF-16 before it is cut: U+4E2D must have become 0x2D. A unit
        // like U+013B, whose low byte is ";", ends the value early and fails here or at the next
        // keyword.
        if (read[i].second != LowBytes(text::Utf8ToUtf16(ours[i].second))) return false;
    }
    return true;
}

std::string DriverLibraryOf(const std::u16string& connectionString) {
    const OdbcAttributes attributes = DriverManagerAttributes(text::Utf16ToUtf8(connectionString));
    std::string driver = Find(attributes, "driver");
    if (driver.empty()) {
        const std::string dsn = Find(attributes, "dsn");
        if (dsn.empty()) return {};
        driver = ProfileString(dsn, "Driver", "odbc.ini");
    }
    // DRIVER and a data source's Driver entry may each hold a path or a registered name; a slash
    // marks the path.
    if (driver.find('/') != std::string::npos) return driver;
    return driver.empty() ? driver : ProfileString(driver, "Driver", "odbcinst.ini");
}

}  // namespace ado::odbc
