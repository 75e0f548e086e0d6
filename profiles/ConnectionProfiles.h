#pragma once

// The two connection profiles and the query text, composed from the window's field texts.
// Field texts are 8-bit strings in code page 950; nothing here fails or throws.

#include <string>

#include "text/Cp950.h"

namespace profiles {

// Removes the bytes 0 to 32 at both ends; never splits a double-byte character.
std::string TrimFieldText(std::string text);

// "Provider=MSDASQL.1;Persist Security Info=True;Data Source=..;User ID=..;Password=..;
// Initial Catalog=.." from Edit2, Edit3, Edit4, Edit5, each trimmed.
std::string ComposeOdbcConnectionText(std::string dataSource, std::string user,
                                      std::string password, std::string initialCatalog);

// "Provider=IBMDA400.DataSource.1;Persist Security Info=True;Data Source=..;User ID=..;
// Password=.." from Edit6, Edit7, Edit8, each trimmed.
std::string ComposeIbmda400ConnectionText(std::string dataSource, std::string user,
                                          std::string password);

// "select * from " followed by the table text exactly as typed.
std::string ComposeQueryText(std::string tableText);

}  // namespace profiles
