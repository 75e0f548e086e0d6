#pragma once

// OLE DB connection strings and the providers that turn them into ODBC connection strings.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ado::odbc {

// Keys folded to lower case (ASCII), values trimmed and unquoted. A key that repeats keeps its
// last value.
class ConnectionProperties {
  public:
    void Set(std::u16string key, std::u16string value);
    // Empty when absent.
    std::u16string Get(const std::u16string& key) const;
    bool Has(const std::u16string& key) const;
    size_t Size() const { return values_.size(); }

  private:
    std::map<std::u16string, std::u16string> values_;
};

// Parses "key=value;key2=value2": keys case-insensitive ("==" in a key stands for "="), values
// trimmed, values in "..." or '...' with the quote doubled inside. Throws EDatabaseError on a
// string that does not follow the format; the message never quotes the string.
ConnectionProperties ParseConnectionString(const std::u16string& text);

// "{value}" with every "}" doubled, so no value can add an ODBC keyword.
std::u16string BracedOdbcValue(const std::u16string& value);

// A value as it goes after "KEY=": braced where it holds a character that could end or open a
// value (";", "{", "}") or has blanks at an end; plain otherwise, because drivers take braces
// literally in most keywords (some strip them only from PWD). An "=" inside
// a value ends nothing: the keyword ends at the first one.
std::u16string OdbcValueText(const std::u16string& value);

// Keyword and value pairs of a narrow ODBC connection string, in order.
using OdbcAttributes = std::vector<std::pair<std::string, std::string>>;

// What unixODBC's driver manager reads from a narrow connection string to choose the data
// source or driver: its text up to the first NUL; a keyword runs from the first character that is
// neither blank nor ";" to the first "="; a value in braces runs to the first "}" that is not
// doubled ("}}" reads as "}"), any other value to the next ";"; a keyword that repeats (in any
// case) keeps its first place and takes the later value; DSN after DRIVER or FILEDSN is ignored,
// and they after DSN.
OdbcAttributes DriverManagerAttributes(const std::string& text);

// Fills the %DATASOURCE% (alias %HOST%), %USER% and %PASSWORD% slots of an ODBC
// connection-string template; the password always braced, the others by OdbcValueText. A
// "KEY=%USER%" or "KEY=%PASSWORD%" segment is left out when its value is empty.
std::u16string ExpandOdbcTemplate(const std::u16string& templ, const std::u16string& dataSource,
                                  const std::u16string& user, const std::u16string& password);

// Reads "[provider]" sections with a "Template=" line from an INI text; provider names are
// case-insensitive. Lines starting with ';' or '#' are comments.
std::map<std::u16string, std::u16string> ParseProviderFile(const std::string& text);

struct OdbcConnectRequest {
    std::u16string connectionString;   // for DriverConnect
    OdbcAttributes attributes;         // what the driver manager reads from it, as UTF-8
    std::u16string initialCatalog;     // set as current catalog after connecting, when not empty
    std::vector<std::string> secrets;  // never to appear in a message
};

// Resolves the provider of an OLE DB connection string (its "Provider" key, else
// defaultProvider) against the built-in table overridden by registrations, and builds the ODBC
// connection string. Throws EDatabaseError for a malformed string, an unknown provider, or
// values that the driver manager would not read back as given (a NUL among them).
OdbcConnectRequest ResolveConnection(const std::u16string& oledb,
                                     const std::u16string& defaultProvider,
                                     const std::map<std::u16string, std::u16string>& registered);

// The registrations of "as400-providers.ini" in the driver manager's system directory
// ($ODBCSYSINI, else unixODBC's own); empty when the file is absent.
std::map<std::u16string, std::u16string> LoadProviderRegistrations();

}  // namespace ado::odbc
