#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/StatementBuilder.h"
#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// The one base table whose rows a result of sql with these fields shows, with its quote, the
// name it is written under and its primary key from the driver's catalog (empty where unknown
// or not all in the result); none when the result cannot be changed: no base table, columns of
// several tables, a column shown twice, or a column that may not be the table column of its name.
// tablesOfName: how many tables the fields' table name may stand for (a name without its schema
// found in several); its key is taken only where each of them has that same key.
std::optional<ado::dataset::WriteTarget> FindWriteTarget(const OdbcConnection& connection,
                                                         const std::vector<TFieldDef>& fields,
                                                         const std::u16string& sql,
                                                         size_t tablesOfName = 1);

}  // namespace ado::odbc
