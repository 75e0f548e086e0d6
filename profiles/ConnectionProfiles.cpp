#include "profiles/ConnectionProfiles.h"

#include "text/Ascii.h"
#include "text/OleDbConnectionString.h"

namespace profiles {

namespace {

// ";key=value", the field's text trimmed and quoted as the grammar needs.
void AppendKey(std::string& out, const char* key, std::string value) {
    out += ';';
    out += key;
    out += '=';
    out += text::OleDbValueText(TrimFieldText(std::move(value)));
}

}  // namespace

std::string TrimFieldText(std::string text) { return text::TrimControlsAndSpaces(text); }

std::string ComposeOdbcConnectionText(std::string dataSource, std::string user,
                                      std::string password, std::string initialCatalog) {
    std::string out = "Provider=MSDASQL.1;Persist Security Info=True";
    AppendKey(out, "Data Source", std::move(dataSource));
    AppendKey(out, "User ID", std::move(user));
    AppendKey(out, "Password", std::move(password));
    AppendKey(out, "Initial Catalog", std::move(initialCatalog));
    return out;
}

std::string ComposeIbmda400ConnectionText(std::string dataSource, std::string user,
                                          std::string password) {
    std::string out = "Provider=IBMDA400.DataSource.1;Persist Security Info=True";
    AppendKey(out, "Data Source", std::move(dataSource));
    AppendKey(out, "User ID", std::move(user));
    AppendKey(out, "Password", std::move(password));
    return out;
}

std::string ComposeQueryText(std::string tableText) { return "select * from " + tableText; }

}  // namespace profiles
