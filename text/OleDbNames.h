#pragma once

// The providers and keys of the OLE DB connection strings that the window composes and the
// back end reads, each spelled once for the 8-bit connection text and its UTF-16 form.

#include <cstddef>
#include <string_view>

namespace text {

template <std::size_t N>
struct AsciiName {
    char narrow[N] = {};
    char16_t wide[N] = {};

    consteval AsciiName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            narrow[i] = name[i];
            wide[i] = static_cast<char16_t>(name[i]);
        }
    }
    constexpr std::string_view Narrow() const { return {narrow, N - 1}; }
    constexpr std::u16string_view Wide() const { return {wide, N - 1}; }
};

// The ODBC bridge to a data source configured on the workstation.
inline constexpr AsciiName kOdbcProvider("MSDASQL.1");
// The host provider: a host by name or address.
inline constexpr AsciiName kHostProvider("IBMDA400.DataSource.1");

inline constexpr AsciiName kProviderKey("Provider");
inline constexpr AsciiName kPersistSecurityInfoKey("Persist Security Info");
inline constexpr AsciiName kDataSourceKey("Data Source");
inline constexpr AsciiName kUserIdKey("User ID");
inline constexpr AsciiName kPasswordKey("Password");
inline constexpr AsciiName kInitialCatalogKey("Initial Catalog");

}  // namespace text
