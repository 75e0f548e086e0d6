#include "ado/odbc/Dialect.h"

using namespace ado::dataset;

namespace ado::odbc {

void WriteDialect::ApplyTo(WriteTarget& target) const {
    target.CompareDateTimes = compareDateTimes;
    target.LockRows = lockRows;
    target.RowCountMatches = rowCountMatches;
    target.ReadInserted = readInserted;
    target.CountsRowsReached = countsRowsReached;
}

WriteDialect DialectOf(const std::u16string& dbms) {
    auto named = [&](const char16_t* name) { return dbms.find(name) != std::u16string::npos; };
    const bool sqlite = named(u"SQLite");
    const bool postgres = named(u"PostgreSQL");
    const bool mariadb = named(u"MariaDB") || named(u"MySQL");
    WriteDialect d;
    // SQLite keeps dates and times as text in whatever form they were written; psqlODBC hands
    // over a BC date without its era and a timestamp 'infinity' as 9999-12-31 23:59:59.
    d.compareDateTimes = !sqlite && !postgres;
    // SQLite has no FOR UPDATE; its write transaction locks the whole file from BEGIN IMMEDIATE.
    d.lockRows = !sqlite;
    d.beginImmediate = sqlite;
    // MariaDB counts the rows an UPDATE changed, not those it found.
    d.rowCountMatches = !mariadb;
    // MariaDB has INSERT ... RETURNING since 10.5.
    d.readInserted = postgres || mariadb ? WriteTarget::InsertReadBack::Returning
                     : sqlite            ? WriteTarget::InsertReadBack::RowId
                                         : WriteTarget::InsertReadBack::None;
    // The session's own: IDENTITY_VAL_LOCAL and LAST_INSERT_ID see no other client's insert.
    if (named(u"DB2")) {
        d.generatedKeyQuery = u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1";
        // SQL7008 (SQLCODE -7008): under commitment control a file must be journaled.
        d.noTransactionForTable = -7008;
        d.countsRowsReached = true;
    } else if (mariadb)
        d.generatedKeyQuery = u"SELECT LAST_INSERT_ID()";
    return d;
}

}  // namespace ado::odbc
