#pragma once

#include <string>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// Where the driver reports no base table for any column of a result (IBM i Access without
// extended column information), finds it from the query's own text: the table of
// "select * from" as the database stores its name (TableOfQuery), looked up through the driver's
// catalog (SQLColumns), and every field matched to the one column of its name there. On success
// the fields carry the table's catalog, schema, table and column names as the driver would have
// reported them, and the result is true. False, and the fields untouched, where any of it is not
// exact: another query, a name found in no table or in more than one, a field without its column.
bool NameFieldsFromCatalog(const OdbcConnection& connection, std::vector<TFieldDef>& fields,
                           const std::u16string& sql);

}  // namespace ado::odbc
