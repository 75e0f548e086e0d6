// The traits of each known database and driver, told by the names they report; the standard's
// ways for any other.
#include <gtest/gtest.h>

#include "ado/odbc/DriverTraits.h"

using ado::odbc::DriverInfo;
using ado::odbc::DriverTraits;
using ado::odbc::TextRead;
using ado::odbc::TraitsOf;

namespace {

DriverInfo Info(const char16_t* dbms, const char16_t* driver) {
    DriverInfo info;
    info.dbmsName = dbms;
    info.driverName = driver;
    info.getDataExtensions = SQL_GD_BLOCK | SQL_GD_ANY_COLUMN;
    return info;
}

TEST(DriverTraits, StandardWaysForADriverNotKnown) {
    const DriverTraits t = TraitsOf(Info(u"SomeDB", u"libsome.so"));
    EXPECT_FALSE(t.narrowEntryPoints);
    EXPECT_TRUE(t.unicodeApplication);
    EXPECT_TRUE(t.exactLengths);
    EXPECT_TRUE(t.blockGetData);
    EXPECT_FALSE(t.scrollsToReread);
    EXPECT_TRUE(t.cutsWideCellsSafely);
    EXPECT_FALSE(t.asciiNarrowText);
    EXPECT_EQ(t.textRead, TextRead::None);
    EXPECT_EQ(t.unlimitedTextSize, 0);
    EXPECT_EQ(t.decimalPoint, '.');
    EXPECT_EQ(t.identifierQuote, u"\"");
    EXPECT_EQ(t.forms.LockClause, u" FOR UPDATE");
    EXPECT_EQ(t.forms.EmptyInsert, u" DEFAULT VALUES");
    EXPECT_EQ(t.forms.ReturningClause, u"");
    EXPECT_EQ(t.forms.InsertedRowPredicate, u"");
    EXPECT_TRUE(t.compareDateTimes);
    EXPECT_TRUE(t.rowCountMatches);
    EXPECT_TRUE(t.transactions);
    EXPECT_EQ(t.beginTransaction, u"");
    EXPECT_EQ(t.generatedKeyQuery, u"");
}

TEST(DriverTraits, WhatTheDriverReportsOfItself) {
    DriverInfo info = Info(u"SomeDB", u"libsome.so");
    info.getDataExtensions = SQL_GD_ANY_COLUMN;
    info.identifierQuote = u" ";
    info.txnCapable = SQL_TC_NONE;
    info.schemaUsage = 0;
    info.catalogUsage = SQL_CU_DML_STATEMENTS;
    info.cDecimalPoint = ',';  // the C library's, which only a driver known to use it follows
    const DriverTraits t = TraitsOf(info);
    EXPECT_FALSE(t.blockGetData);
    EXPECT_EQ(t.identifierQuote, u"");
    EXPECT_FALSE(t.transactions);
    EXPECT_TRUE(t.catalogNamesTables);
    EXPECT_EQ(t.decimalPoint, '.');
    info.schemaUsage = SQL_SU_DML_STATEMENTS;
    EXPECT_FALSE(TraitsOf(info).catalogNamesTables);
}

// The three drivers of the test databases as they name themselves.
TEST(DriverTraits, KnownDatabasesAndDrivers) {
    DriverInfo pgInfo = Info(u"PostgreSQL", u"psqlodbcw.so");
    pgInfo.cDecimalPoint = ',';
    const DriverTraits pg = TraitsOf(pgInfo);
    EXPECT_EQ(pg.textRead, TextRead::DatesAndTimesWhereHidden);
    EXPECT_FALSE(pg.compareDateTimes);
    EXPECT_EQ(pg.unlimitedTextSize, 255);
    EXPECT_EQ(pg.decimalPoint, ',');
    EXPECT_EQ(pg.forms.ReturningClause, u" RETURNING ");
    EXPECT_EQ(pg.forms.EmptyInsert, u" DEFAULT VALUES");
    EXPECT_EQ(pg.forms.LockClause, u" FOR UPDATE");
    EXPECT_FALSE(pg.narrowEntryPoints);
    EXPECT_TRUE(pg.asciiNarrowText);
    // The way of psqlODBC, not of PostgreSQL through another driver.
    EXPECT_FALSE(TraitsOf(Info(u"PostgreSQL", u"libother.so")).asciiNarrowText);

    const DriverTraits lite = TraitsOf(Info(u"SQLite", u"libsqlite3odbc.so"));
    EXPECT_TRUE(lite.narrowEntryPoints);
    EXPECT_FALSE(lite.unicodeApplication);
    EXPECT_TRUE(lite.asciiNarrowText);
    EXPECT_EQ(lite.textRead, TextRead::AllButText);
    EXPECT_EQ(lite.forms.LockClause, u"");
    EXPECT_EQ(lite.beginTransaction, u"BEGIN IMMEDIATE");
    EXPECT_EQ(lite.forms.InsertedRowPredicate, u"rowid = last_insert_rowid()");
    EXPECT_EQ(lite.forms.ReturningClause, u"");

    const DriverTraits maria = TraitsOf(Info(u"MariaDB", u"libmaodbc.so"));
    EXPECT_FALSE(maria.exactLengths);
    EXPECT_FALSE(maria.blockGetData);  // though it claims SQL_GD_BLOCK
    EXPECT_TRUE(maria.scrollsToReread);
    EXPECT_FALSE(maria.cutsWideCellsSafely);
    EXPECT_FALSE(maria.asciiNarrowText);  // its long text alone, on its static cursor
    EXPECT_TRUE(maria.terminatedArguments);
    EXPECT_FALSE(maria.rowCountMatches);
    EXPECT_EQ(maria.textRead, TextRead::DatesAndTimesWhereNullOrZero);
    EXPECT_EQ(maria.forms.EmptyInsert, u" () VALUES ()");
    EXPECT_EQ(maria.forms.ReturningClause, u" RETURNING ");
    EXPECT_EQ(maria.generatedKeyQuery, u"SELECT LAST_INSERT_ID()");
    EXPECT_EQ(maria.decimalPoint, '.');

    // The database's ways and the driver's apart: MariaDB's driver on another server.
    const DriverTraits other = TraitsOf(Info(u"SomeDB", u"libmaodbc.so"));
    EXPECT_FALSE(other.exactLengths);
    EXPECT_TRUE(other.rowCountMatches);
    EXPECT_EQ(other.forms.EmptyInsert, u" DEFAULT VALUES");
}

// IBM i (DB2 for i through IBM i Access): a table refused a transaction by its SQLCODE, the
// statements' own count of rows where nothing may be rolled back; DB2 elsewhere only shares the
// generated-key query.
TEST(DriverTraits, DatabaseOfIbmI) {
    DriverInfo info = Info(u"DB2/400 SQL", u"libcwbodbc.so");
    info.identifierCase = SQL_IC_UPPER;
    const DriverTraits ibmi = TraitsOf(info);
    EXPECT_EQ(ibmi.noTransactionForTable, -7008);
    EXPECT_TRUE(ibmi.countsRowsReached);
    EXPECT_TRUE(ibmi.transactions);
    EXPECT_EQ(ibmi.identifierCase, SQL_IC_UPPER);
    EXPECT_EQ(ibmi.generatedKeyQuery, u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1");
    EXPECT_EQ(ibmi.forms.LockClause, u" FOR UPDATE");
    EXPECT_FALSE(ibmi.narrowEntryPoints);
    EXPECT_FALSE(ibmi.asciiNarrowText);
    ado::dataset::WriteTarget target;
    ibmi.ApplyTo(target);
    EXPECT_TRUE(target.CountsRowsReached);

    const DriverTraits luw = TraitsOf(Info(u"DB2/LINUXX8664", u"libdb2.so"));
    EXPECT_EQ(luw.noTransactionForTable, 0);
    EXPECT_FALSE(luw.countsRowsReached);
    EXPECT_EQ(luw.generatedKeyQuery, u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1");
    EXPECT_EQ(TraitsOf(Info(u"PostgreSQL", u"psqlodbcw.so")).noTransactionForTable, 0);
}

// An isolation of none (0, or DB2's "no commit" of commit mode *NONE) is no transaction.
TEST(DriverTraits, NoTransactionsWhereTheIsolationIsNone) {
    for (SQLUINTEGER isolation : {SQLUINTEGER{0}, SQLUINTEGER{0x20}}) {
        DriverInfo info = Info(u"DB2/400 SQL", u"libcwbodbc.so");
        info.txnIsolation = isolation;
        EXPECT_FALSE(TraitsOf(info).transactions) << isolation;
    }
    DriverInfo info = Info(u"SomeDB", u"libsome.so");
    info.txnIsolation = SQL_TXN_SERIALIZABLE;
    EXPECT_TRUE(TraitsOf(info).transactions);
}

// Before the connect only the driver's library is known: enough to tell its entry points.
TEST(DriverTraits, ByTheLibraryAlone) {
    EXPECT_TRUE(ado::odbc::TraitsOfLibrary(u"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so")
                    .narrowEntryPoints);
    EXPECT_FALSE(
        ado::odbc::TraitsOfLibrary(u"/opt/ibm/iaccess/lib64/libcwbodbc.so").narrowEntryPoints);
    EXPECT_FALSE(ado::odbc::TraitsOfLibrary(u"").narrowEntryPoints);
}

}  // namespace
