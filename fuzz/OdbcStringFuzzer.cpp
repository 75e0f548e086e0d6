// The ODBC connection string that a provider template expands to, read as the driver manager
// and the driver read it.
//   - The driver manager (unixODBC 2.3.11, handed the string as UTF-8 through the narrow
//     SQLDriverConnect) reads it up to the first zero byte and splits it its own way: it must
//     find exactly the template's keywords, and DSN / DRIVER / FILEDSN with the values we meant
//     (as UTF-8, the form of its ini files); the provider layer's own account of that reading
//     (OdbcConnectRequest::attributes) must be the same.
//   - The driver, reading the wide string by the ODBC grammar, must find the same keywords,
//     each with the value we meant.
//   - Field texts of printable ASCII are never refused.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/ConnectionString.h"
#include "fuzz/FuzzSupport.h"
#include "profiles/ConnectionProfiles.h"

using namespace profiles;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;  // keyword, value (8-bit)
using WidePairs = std::vector<std::pair<std::u16string, std::u16string>>;

bool IsCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int CaseCompare(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return 1;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return 1;
    }
    return 0;
}

// unixODBC's reading of a narrow connection string (SQL_NTS).
Pairs DriverManagerView(const std::string& narrow) {
    const std::string s = narrow.substr(0, narrow.find('\0'));
    Pairs out;
    bool gotDsn = false, gotDriver = false;
    size_t i = 0;
    for (;;) {
        while (i < s.size() && (IsCSpace(static_cast<unsigned char>(s[i])) || s[i] == ';')) ++i;
        if (i >= s.size()) break;
        const size_t keyStart = i;
        while (i < s.size() && s[i] != '=') ++i;
        if (i >= s.size()) break;  // "ATTR" without "=" ends the reading
        std::string keyword = s.substr(keyStart, i - keyStart);
        ++i;
        std::string value;
        if (i < s.size() && s[i] == '{') {
            ++i;
            while (i < s.size() && (s[i] != '}' || (i + 1 < s.size() && s[i + 1] == '}'))) {
                value += s[i];
                i += s[i] == '}' ? 2 : 1;
            }
            if (i < s.size()) ++i;  // '}'
        } else {
            while (i < s.size() && s[i] != ';') value += s[i++];
        }
        const bool isDsn = CaseCompare(keyword, "DSN") == 0;
        const bool isDriver =
            CaseCompare(keyword, "DRIVER") == 0 || CaseCompare(keyword, "FILEDSN") == 0;
        if ((isDsn && gotDriver) || (isDriver && gotDsn)) continue;
        gotDsn |= isDsn;
        gotDriver |= isDriver;
        bool replaced = false;
        for (auto& [k, v] : out)
            if (CaseCompare(k, keyword) == 0) v = value, replaced = true;
        if (!replaced) out.emplace_back(std::move(keyword), std::move(value));
    }
    return out;
}

// The ODBC grammar on the wide string: KEY=value or KEY={value with }} for }}.
WidePairs DriverView(const std::u16string& s) {
    WidePairs out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == u';') ++i;
        if (i >= s.size()) break;
        const size_t keyStart = i;
        while (i < s.size() && s[i] != u'=' && s[i] != u';') ++i;
        std::u16string keyword = s.substr(keyStart, i - keyStart);
        std::u16string value;
        if (i < s.size() && s[i] == u'=') {
            ++i;
            if (i < s.size() && s[i] == u'{') {
                ++i;
                while (i < s.size() && (s[i] != u'}' || (i + 1 < s.size() && s[i + 1] == u'}'))) {
                    value += s[i];
                    i += s[i] == u'}' ? 2 : 1;
                }
                if (i < s.size()) ++i;
                if (i < s.size() && s[i] != u';') value += u"\uFFFF";  // text after the brace
                while (i < s.size() && s[i] != u';') ++i;
            } else {
                while (i < s.size() && s[i] != u';') value += s[i++];
            }
        }
        out.emplace_back(std::move(keyword), std::move(value));
    }
    return out;
}

std::u16string Upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

std::string UpperNarrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : Upper(s)) out += static_cast<char>(c);
    return out;
}

// What a template means for these values: its keywords in order, each with its value (a
// segment whose optional slot is empty is left out).
WidePairs Intended(const std::u16string& templ, const std::u16string& dataSource,
                   const std::u16string& user, const std::u16string& password) {
    WidePairs out;
    for (auto& [keyword, value] : DriverView(templ)) {
        if (value == u"%DATASOURCE%" || value == u"%HOST%") {
            value = dataSource;
        } else if (value == u"%USER%" || value == u"%PASSWORD%") {
            value = value == u"%USER%" ? user : password;
            if (value.empty()) continue;
        }
        out.emplace_back(keyword, value);
    }
    return out;
}

struct Provider {
    const char16_t* name;
    const char16_t* registered;  // nullptr: the built-in template
    const char16_t* templ;
};

const Provider kProviders[] = {
    {u"MSDASQL.1", nullptr, u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%"},
    {u"IBMDA400.DataSource.1", nullptr,
     u"DRIVER={IBM i Access ODBC Driver};SYSTEM=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%;NAM=0"},
    {u"IBMDA400.DataSource.1", u"ibmda400.datasource.1",
     u"DRIVER={PostgreSQL Unicode};SERVER=%HOST%;PORT=5432;DATABASE=as400;UID=%USER%;"
     u"PWD=%PASSWORD%;BoolsAsChar=0"},
    {u"MSDASQL.1", u"msdasql.1", u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%;NoCreat=1"},
};

bool PrintableAscii(const std::u16string& s) {
    for (char16_t c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Provider& provider =
        kProviders[in.ConsumeIntegralInRange<size_t>(0, std::size(kProviders) - 1)];
    std::string f[3];
    for (auto& s : f) s = fuzz::FieldBytes(in.ConsumeRandomLengthString(40));
    const bool odbcProfile = std::u16string(provider.name) == u"MSDASQL.1";
    const std::string composed = odbcProfile ? ComposeOdbcConnectionText(f[0], f[1], f[2], "")
                                             : ComposeIbmda400ConnectionText(f[0], f[1], f[2]);
    std::map<std::u16string, std::u16string> registered;
    if (provider.registered != nullptr) registered[provider.registered] = provider.templ;

    const std::u16string dataSource = AnsiToWide(TrimFieldText(f[0]));
    const std::u16string user = AnsiToWide(TrimFieldText(f[1]));
    const std::u16string password = AnsiToWide(TrimFieldText(f[2]));
    const std::string fields = "fields " + fuzz::Escaped(dataSource) + " | " + fuzz::Escaped(user) +
                               " | " + fuzz::Escaped(password);

    ado::odbc::OdbcConnectRequest request;
    try {
        request = ado::odbc::ResolveConnection(AnsiToWide(composed), u"IBMDA400.DataSource.1",
                                               registered);
    } catch (const EDatabaseError& e) {
        FUZZ_CHECK(
            !(PrintableAscii(dataSource) && PrintableAscii(user) && PrintableAscii(password)),
            fields + "\nrefused: " + e.what());
        return;
    }
    const std::u16string& odbc = request.connectionString;
    const WidePairs intended = Intended(provider.templ, dataSource, user, password);
    const std::string detail = fields + "\nODBC string " + fuzz::Escaped(odbc);

    // What ado::odbc::DriverConnect hands to the driver manager.
    const Pairs dm = DriverManagerView(text::Utf16ToUtf8(odbc));
    std::string dmText;
    for (const auto& [k, v] : dm) dmText += "[" + fuzz::Escaped(k) + "=" + fuzz::Escaped(v) + "]";
    FUZZ_CHECK(request.attributes == dm, detail + "\ndriver manager reads " + dmText +
                                             "\nthe provider layer expects otherwise");
    FUZZ_CHECK(dm.size() == intended.size(), detail + "\ndriver manager reads " + dmText);
    for (size_t i = 0; i < dm.size(); ++i) {
        const std::string keyword = UpperNarrow(intended[i].first);
        FUZZ_CHECK(CaseCompare(dm[i].first, keyword) == 0,
                   detail + "\ndriver manager reads " + dmText);
        if (keyword == "DSN" || keyword == "DRIVER" || keyword == "FILEDSN")
            FUZZ_CHECK(dm[i].second == text::Utf16ToUtf8(intended[i].second),
                       detail + "\ndriver manager looks up " + fuzz::Escaped(dm[i].second) +
                           " for " + fuzz::Escaped(intended[i].second));
    }

    const WidePairs driver = DriverView(odbc);
    FUZZ_CHECK(driver.size() == intended.size(), detail);
    for (size_t i = 0; i < driver.size(); ++i) {
        FUZZ_CHECK(Upper(driver[i].first) == Upper(intended[i].first), detail);
        FUZZ_CHECK(driver[i].second == intended[i].second,
                   detail + "\nthe driver reads " + fuzz::Escaped(driver[i].first) + "=" +
                       fuzz::Escaped(driver[i].second));
    }
}
