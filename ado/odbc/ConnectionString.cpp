/*
 * Turns an OLE DB connection string into ODBC text and checks that this text will be read back as
 * meant. ResolveConnection leads: it parses the properties, picks a template by provider name and
 * has Expand fill the template's slots. Expand returns the text together with the attributes it
 * should stand for. DriverManagerAttributes, which imitates the driver manager's parser, then
 * reads the text, and a difference between the two lists is an error. LoadProviderRegistrations
 * reads a map of further templates from disk, in the form that ResolveConnection takes as an
 * argument.
 */
#include "ado/odbc/ConnectionString.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "ado/dataset/DatabaseError.h"
#include "text/Ascii.h"
#include "text/Cp950.h"
#include "text/OleDbConnectionString.h"
#include "text/OleDbNames.h"
#include "text/Utf16.h"

// The driver manager's own notion of its system directory (libodbcinst; not in a public header).
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace ado::odbc {

namespace {

// position counts from zero and the message from one, so a fault at index 0 is shown as character
// 1.
[[noreturn]] void Malformed(size_t position) {
    throw EDatabaseError(
        "The connection string does not follow the OLE DB connection-string format "
        "(at character " +
            std::to_string(position + 1) + ").",
        "08001");
}

// Built-in providers: the ODBC bridge to a configured data source, and the host provider in its
// default form for the IBM i Access ODBC driver with SQL naming (library.table).
const std::map<std::u16string, std::u16string>& BuiltInProviders() {
    // Keys are lowered because ResolveConnection lowers the provider's name before it looks here;
    // a key in mixed case would not be found.
    auto key = [](std::u16string_view provider) {
        return text::LowerAscii(std::u16string(provider));
    };
    static const std::map<std::u16string, std::u16string> table = {
        {key(text::kOdbcProvider.Wide()), u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%"},
        {key(text::kHostProvider.Wide()),
         u"DRIVER={IBM i Access ODBC Driver};SYSTEM=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%;NAM=0"},
    };
    return table;
}

template <std::size_t N>
std::u16string Key(const text::AsciiName<N>& name) {
    return std::u16string(name.Wide());
}

}  // namespace

void ConnectionProperties::Set(std::u16string key, std::u16string value) {
    // Setting a key again, in whatever case, replaces its value, so the last of several equal keys
    // wins.
    values_[text::LowerAscii(std::move(key))] = std::move(value);
}

std::u16string ConnectionProperties::Get(const std::u16string& key) const {
    auto it = values_.find(text::LowerAscii(key));
    // An absent key and an empty value look alike here; Has tells them apart.
    return it == values_.end() ? std::u16string() : it->second;
}

bool ConnectionProperties::Has(const std::u16string& key) const {
    return values_.count(text::LowerAscii(key)) != 0;
}

ConnectionProperties ParseConnectionString(const std::u16string& s) {
    text::OleDbParse<std::u16string> parsed = text::ParseOleDbConnectionString(s);
    if (parsed.errorAt) Malformed(*parsed.errorAt);
    ConnectionProperties props;
    for (auto& pair : parsed.pairs) props.Set(std::move(pair.key), std::move(pair.value));
    return props;
}

// Doubling keeps an inner brace from ending the value: "a}b" becomes "{a}}b}", which
// DriverManagerAttributes reads back as "a}b".
std::u16string BracedOdbcValue(const std::u16string& value) {
    std::u16string out = u"{";
    for (char16_t c : value) {
        out += c;
        if (c == u'}') out += u'}';
    }
    out += u'}';
    return out;
}

std::u16string OdbcValueText(const std::u16string& value) {
    // A ";" would end a bare value and a leading "{" would open a braced one. An empty value stays
    // bare, and the test for it must come before front() and back(), which need a character.
    const bool needsBraces = value.find_first_of(u";{}") != std::u16string::npos ||
                             (!value.empty() && (text::IsBlankOrLineBreak(value.front()) ||
                                                 text::IsBlankOrLineBreak(value.back())));
    return needsBraces ? BracedOdbcValue(value) : value;
}

// Pairs keep the order and spelling of each keyword's first appearance, while a repeated keyword
// overwrites the value in place: "UID=a;uid=b" gives the one pair UID, b. ResolveConnection
// compares the result for equality, so order and spelling count as much as the values.
OdbcAttributes DriverManagerAttributes(const std::string& textIn) {
    // The driver manager reads a C string.
    const std::string s = textIn.substr(0, textIn.find('\0'));
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    // strcasecmp in the C locale.
    auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
        return text::EqualsIgnoringAsciiCase(a, b);
    };
    OdbcAttributes out;
    bool gotDsn = false, gotDriver = false;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isSpace(s[i]) || s[i] == ';')) ++i;
        // The search for "=" does not stop at ";", so a piece without "=" joins the keyword after
        // it: "abc;UID=x" gives the keyword "abc;UID". Blanks are skipped before a keyword but
        // stay part of it before the "=".
        const size_t eq = s.find('=', i);
        if (i >= s.size() || eq == std::string::npos) break;  // a last piece without "=" ends it
        std::string keyword = s.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < s.size() && s[i] == '{') {
            // To the first "}" not doubled; the closing brace is consumed, nothing after it.
            for (++i; i < s.size() && (s[i] != '}' || (i + 1 < s.size() && s[i + 1] == '}')); ++i) {
                value += s[i];
                // Of a doubled brace one is kept: this step passes the first and the loop's own
                // step the second. Without a closing brace the value runs to the end of the
                // string.
                if (s[i] == '}') ++i;
            }
            if (i < s.size()) ++i;
        } else {
            const size_t end = std::min(s.find(';', i), s.size());
            value = s.substr(i, end - i);
            i = end;
        }
        const bool isDsn = equalsIgnoringCase(keyword, "DSN");
        const bool isDriver =
            equalsIgnoringCase(keyword, "DRIVER") || equalsIgnoringCase(keyword, "FILEDSN");
        // Whichever comes first, DSN or DRIVER/FILEDSN, shuts out the other kind: "DSN=a;DRIVER=b"
        // gives only DSN. The value has been consumed by now, so skipping the pair leaves i at the
        // next piece.
        if ((isDsn && gotDriver) || (isDriver && gotDsn)) continue;
        gotDsn = gotDsn || isDsn;
        gotDriver = gotDriver || isDriver;
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& a) {
            return equalsIgnoringCase(a.first, keyword);
        });
        if (same != out.end())
            same->second = std::move(value);
        else
            out.emplace_back(std::move(keyword), std::move(value));
    }
    return out;
}

namespace {

// Both members grow segment by segment in Expand, so a dropped segment is missing from both.
struct Expansion {
    std::u16string text;
    OdbcAttributes meant;  // what the driver manager must read from text
};

Expansion Expand(const std::u16string& templ, const std::u16string& dataSource,
                 const std::u16string& user, const std::u16string& password) {
    // Split on ';' outside braces; the template itself is trusted text.
    std::vector<std::u16string> segments;
    std::u16string current;
    int depth = 0;
    for (char16_t c : templ) {
        if (c == u'{') ++depth;
        // A "}" with no open brace leaves depth at 0; below zero, the ";" after it would no longer
        // split.
        if (c == u'}' && depth > 0) --depth;
        if (c == u';' && depth == 0) {
            segments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) segments.push_back(current);

    // An optional slot with an empty value removes its whole segment; a braced one is put in
    // braces whatever it holds. The data source is not optional, so an empty one leaves "DSN=" in
    // the text.
    const struct {
        const char16_t* slot;
        const std::u16string* value;
        bool optional;
        bool braced;
    } slots[] = {{u"%DATASOURCE%", &dataSource, false, false},
                 {u"%HOST%", &dataSource, false, false},
                 {u"%USER%", &user, true, false},
                 {u"%PASSWORD%", &password, true, true}};

    Expansion out;
    for (const std::u16string& seg : segments) {
        if (text::TrimBlanksAndLineBreaks(seg).empty()) continue;
        // One pass: a value that holds a slot's name is not filled in again.
        bool drop = false;
        std::u16string filled, meant;
        for (size_t pos = 0; pos < seg.size();) {
            const auto* hit = std::find_if(std::begin(slots), std::end(slots), [&](const auto& s) {
                // compare cuts its range at the end of seg, so a slot name broken off there is
                // unequal and is copied as plain text.
                return seg.compare(pos, std::char_traits<char16_t>::length(s.slot), s.slot) == 0;
            });
            if (hit == std::end(slots)) {
                meant += seg[pos];
                filled += seg[pos++];
                continue;
            }
            if (hit->optional && hit->value->empty()) drop = true;
            // The two strings part here: for the password "p;1", filled gets "PWD={p;1}" and meant
            // gets "PWD=p;1".
            filled += hit->braced ? BracedOdbcValue(*hit->value) : OdbcValueText(*hit->value);
            meant += *hit->value;
            pos += std::char_traits<char16_t>::length(hit->slot);
        }
        if (drop) continue;
        if (!out.text.empty()) out.text += u';';
        out.text += filled;
        // A segment with slots means its raw values; one without, what the template says.
        OdbcAttributes read = DriverManagerAttributes(text::Utf16ToUtf8(seg));
        // A parsed pair guarantees an "=" in seg. Its position is used on meant as well, which
        // requires that slots stand only to the right of it. The value is taken raw from meant,
        // because parsing would cut "p;1" at the ";".
        if (meant != seg && !read.empty()) {
            const size_t eq = seg.find(u'=');
            read = {{read.front().first, text::Utf16ToUtf8(meant.substr(eq + 1))}};
        }
        // Repeated keywords are not merged here as the parser merges them, so a template that
        // yields UID twice fails ResolveConnection's comparison.
        out.meant.insert(out.meant.end(), read.begin(), read.end());
    }
    return out;
}

// True when text is well-formed UTF-16 without NUL, so its UTF-8 form says the same.
bool PassableToDriverManager(const std::u16string& s) {
    return s.find(u'\0') == std::u16string::npos && text::IsWellFormed(s);
}

}  // namespace

std::u16string ExpandOdbcTemplate(const std::u16string& templ, const std::u16string& dataSource,
                                  const std::u16string& user, const std::u16string& password) {
    return Expand(templ, dataSource, user, password).text;
}

namespace {

// Name of the provider-registration file in the driver manager's system directory.
constexpr char kProviderFileName[] = "as400-providers.ini";

// The directory where unixODBC keeps its system files: $ODBCSYSINI, else its built-in one.
std::string OdbcSystemDirectory() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("ODBCSYSINI"); env != nullptr && *env != '\0') return env;
    char buffer[4096] = {};
    const char* dir = odbcinst_system_file_path(buffer);
    // The result is copied into a string before buffer, to which dir may point, goes out of scope.
    return dir != nullptr ? dir : "/etc";
}

}  // namespace

// Lines before the first section and keys other than "template" are ignored, and a later template
// for the same section replaces the earlier one. Section names are lowered to match
// ResolveConnection's lookup.
std::map<std::u16string, std::u16string> ParseProviderFile(const std::string& textIn) {
    std::map<std::u16string, std::u16string> out;
    std::istringstream in(textIn);
    std::string line;
    std::u16string section;
    auto trim = [](const std::string& s) { return text::TrimBlanksAndLineBreaks(s); };
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // A lone "[" fails this test, so the line has at least two characters and size() - 2
        // cannot wrap around.
        if (line.front() == '[' && line.back() == ']') {
            section = text::LowerAscii(text::Utf8ToUtf16(trim(line.substr(1, line.size() - 2))));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || section.empty()) continue;
        std::string key = trim(line.substr(0, eq));
        key = text::LowerAscii(std::move(key));
        // Only the first "=" splits the line, so those of the template survive:
        // "Template=DSN=%DATASOURCE%" stores "DSN=%DATASOURCE%".
        if (key == "template") out[section] = text::Utf8ToUtf16(trim(line.substr(eq + 1)));
    }
    return out;
}

std::map<std::u16string, std::u16string> LoadProviderRegistrations() {
    std::ifstream in(OdbcSystemDirectory() + "/" + kProviderFileName, std::ios::binary);
    // A file that cannot be opened means no registrations, not an error; the built-in providers
    // still resolve.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseProviderFile(text.str());
}

OdbcConnectRequest ResolveConnection(const std::u16string& oledb,
                                     const std::u16string& defaultProvider,
                                     const std::map<std::u16string, std::u16string>& registered) {
    const ConnectionProperties props = ParseConnectionString(oledb);
    const std::u16string password = props.Get(Key(text::kPasswordKey));
    OdbcConnectRequest request;
    // Both forms are listed because the composed text holds the braced one, in which the plain
    // password may not occur: "a}b" stands there as "{a}}b}".
    if (!password.empty()) {
        request.secrets.push_back(text::Utf16ToUtf8(password));
        request.secrets.push_back(text::Utf16ToUtf8(BracedOdbcValue(password)));
    }
    // Has rather than an empty check: a provider given as empty is looked up as such and does not
    // fall back to the default.
    std::u16string provider =
        props.Has(Key(text::kProviderKey)) ? props.Get(Key(text::kProviderKey)) : defaultProvider;
    const std::u16string key = text::LowerAscii(text::TrimBlanksAndLineBreaks(provider));
    std::u16string templ;
    // Registrations come first, so one may replace a built-in provider of the same name.
    if (auto it = registered.find(key); it != registered.end()) {
        templ = it->second;
    } else if (auto b = BuiltInProviders().find(key); b != BuiltInProviders().end()) {
        templ = b->second;
    } else {
        throw EDatabaseError("Provider cannot be found. It may not be properly installed.",
                             "IM002");
    }
    Expansion expansion = Expand(templ, props.Get(Key(text::kDataSourceKey)),
                                 props.Get(Key(text::kUserIdKey)), password);
    // This must precede the comparison below, which works on UTF-8 and reads only up to a NUL.
    if (!PassableToDriverManager(expansion.text))
        throw EDatabaseError(
            "A connection value holds a NUL or an incomplete character, which the driver "
            "manager cannot be given.",
            "HY024");
    // Catches what quoting cannot: a template with both DSN and DRIVER, for instance, means two
    // attributes but is read as one.
    if (DriverManagerAttributes(text::Utf16ToUtf8(expansion.text)) != expansion.meant)
        throw EDatabaseError(
            "The driver manager would read the connection values otherwise than they were "
            "given.",
            "HY024");
    request.connectionString = std::move(expansion.text);
    request.attributes = std::move(expansion.meant);
    // No slot takes the catalog, so it travels beside the connection string.
    request.initialCatalog = props.Get(Key(text::kInitialCatalogKey));
    return request;
}

}  // namespace ado::odbc
