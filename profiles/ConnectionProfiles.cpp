/*
 * Turns the window's field texts into two OLE DB connection strings and a select statement. Both
 * connection composers start from a shared provider prefix and then append one key per field in a
 * fixed order, each value being trimmed and then quoted on its way in.
 */
#include "profiles/ConnectionProfiles.h"

#include <string_view>

#include "text/Ascii.h"
#include "text/OleDbConnectionString.h"
#include "text/OleDbNames.h"

namespace profiles {

namespace {

// ";key=value", the field's text trimmed and quoted as the grammar needs.
void AppendKey(std::string& out, std::string_view key, std::string value) {
    out += ';';
    out += key;
    out += '=';
    // Trimming has to come before quoting, because blanks inside quotes count as part of the
    // value. An empty field still writes its key.
    out += text::OleDbValueText(TrimFieldText(std::move(value)));
}

// "Provider=...;Persist Security Info=True", as the stored connection strings begin.
std::string ProviderAndPersist(std::string_view provider) {
    std::string out(text::kProviderKey.Narrow());
    out += '=';
    out += provider;
    out += ';';
    out += text::kPersistSecurityInfoKey.Narrow();
    out += "=True";
    return out;
}

}  // namespace

std::string TrimFieldText(std::string text) { return text::TrimControlsAndSpaces(text); }

std::string ComposeOdbcConnectionText(std::string dataSource, std::string user,
                                      std::string password, std::string initialCatalog) {
    std::string out = ProviderAndPersist(text::kOdbcProvider.Narrow());
    AppendKey(out, text::kDataSourceKey.Narrow(), std::move(dataSource));
    AppendKey(out, text::kUserIdKey.Narrow(), std::move(user));
    AppendKey(out, text::kPasswordKey.Narrow(), std::move(password));
    AppendKey(out, text::kInitialCatalogKey.Narrow(), std::move(initialCatalog));
    return out;
}

std::string ComposeIbmda400ConnectionText(std::string dataSource, std::string user,
                                          std::string password) {
    std::string out = ProviderAndPersist(text::kHostProvider.Narrow());
    AppendKey(out, text::kDataSourceKey.Narrow(), std::move(dataSource));
    AppendKey(out, text::kUserIdKey.Narrow(), std::move(user));
    AppendKey(out, text::kPasswordKey.Narrow(), std::move(password));
    return out;
}

// The text is joined without trimming or quoting, so a where clause typed after the table name
// becomes part of the statement.
std::string ComposeQueryText(std::string tableText) { return "select * from " + tableText; }

}  // namespace profiles
