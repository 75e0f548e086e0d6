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
// the fields carry the table's catalog, schema, table and column names as stored, and the result
// is the number of tables the name may stand for: 1, or for a name typed without its schema and
// found in several, every table of that name in the catalog, each of which must hold the fields;
// the name then stays without its schema, so that the database resolves it in the statements as
// it did in the query. 0, and the fields
// untouched, where any of it is not exact: another query, a name found in no table, a
// schema-qualified name found twice, a field without its column.
size_t NameFieldsFromCatalog(const OdbcConnection& connection, std::vector<TFieldDef>& fields,
                             const std::u16string& sql);

}  // namespace ado::odbc
