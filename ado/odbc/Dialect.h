#pragma once

#include <string>

#include "ado/dataset/StatementBuilder.h"

namespace ado::odbc {

// How a DBMS differs where a row is written: which values find it, whether it is locked, what
// its row counts count, how an inserted row is read back and how the transaction begins.
struct WriteDialect {
    bool compareDateTimes = true;  // dates and times find the row by "= ?"
    bool lockRows = true;          // the row is read again FOR UPDATE
    bool rowCountMatches = true;   // an UPDATE counts the rows found
    ado::dataset::WriteTarget::InsertReadBack readInserted =
        ado::dataset::WriteTarget::InsertReadBack::None;
    bool beginImmediate = false;       // transactions begun by BEGIN IMMEDIATE (SQLite)
    std::u16string generatedKeyQuery;  // the session's last generated key; empty where none
    // Whether a write can have a transaction: the driver offers them, and they are more than a
    // name (IBM i's commit mode *NONE commits each statement and rolls nothing back).
    bool transactions = true;
    // The native code with which the database refuses a table a transaction (IBM i: SQL7008,
    // a file that is not journaled); 0 where none. The refused statement has changed nothing.
    long noTransactionForTable = 0;
    // Whether UPDATE and DELETE without the key count the rows they reach even inside a write
    // transaction, since it may roll nothing back without the driver telling (IBM i).
    bool countsRowsReached = false;

    // Builds the statements of target in this dialect.
    void ApplyTo(ado::dataset::WriteTarget& target) const;
};

// The dialect of a DBMS by its name (SQL_DBMS_NAME); the standard one for a name not known.
WriteDialect DialectOf(const std::u16string& dbms);

}  // namespace ado::odbc
