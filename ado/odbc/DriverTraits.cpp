#include "ado/odbc/DriverTraits.h"

#include "text/Ascii.h"

namespace ado::odbc {

namespace {

// One known database or driver: found by a part of the DBMS name or of the driver library's name
// (ASCII case ignored), and what it does differently from the standard ways.
struct KnownDriver {
    const char16_t* dbmsName;    // part of SQL_DBMS_NAME; null: any
    const char16_t* driverName;  // part of SQL_DRIVER_NAME; null: any
    void (*apply)(DriverTraits&, const DriverInfo&);
};

void PostgreSql(DriverTraits& t, const DriverInfo& info) {
    // psqlODBC gives what a date or timestamp cannot hold as a date of the day the statement
    // ran ('infinity', a year past 9999; a timestamp's at midnight, a date's with the first four
    // digits of its year), a timestamp 'infinity' as 9999-12-31 23:59:59 and '-infinity' or a BC
    // year as a year not after 0; its text shows them. A BC date it hands over without its era in
    // both forms. Its text costs it a formatting of its own per cell, the native form none.
    t.textRead = TextRead::DatesAndTimesWhereHidden;
    t.compareDateTimes = false;
    // psqlODBC reports an unbounded varchar, and one longer than its MaxVarcharSize, as 255.
    t.unlimitedTextSize = 255;
    // psqlODBC puts the first byte of the C library's decimal point (LC_NUMERIC) in place of the
    // "." of a decimal's text.
    t.decimalPoint = info.cDecimalPoint;
    t.forms.ReturningClause = u" RETURNING ";
}

void PsqlOdbc(DriverTraits& t, const DriverInfo&) {
    // psqlODBC hands narrow text over in the connection's encoding, UTF-8, under any locale of
    // the C library (C, UTF-8, Big5 and Latin-1 alike); its wide text it converts cell by cell.
    t.asciiNarrowText = true;
}

void SqLite(DriverTraits& t, const DriverInfo&) {
    // SQLite keeps any value in any column (an integer column may hold 1.5 or 'abc'), and dates
    // and times as text in whatever form they were written.
    t.textRead = TextRead::AllButText;
    t.compareDateTimes = false;
    // No FOR UPDATE: its write transaction locks the whole file from BEGIN IMMEDIATE, which takes
    // the write lock before the row is read, where a deferred one would take only a read lock
    // and then wait for the write lock while others wait for its read lock to go.
    t.forms.LockClause.clear();
    t.beginTransaction = u"BEGIN IMMEDIATE";
    t.forms.InsertedRowPredicate = u"rowid = last_insert_rowid()";
}

void SqLiteOdbc(DriverTraits& t, const DriverInfo&) {
    // unixODBC reports the wide functions of sqliteodbc as supported (it maps them), yet its
    // library exports no wide function.
    t.narrowEntryPoints = true;
    t.unicodeApplication = false;
    // Its narrow text is the bytes SQLite holds; its wide text it converts cell by cell.
    t.asciiNarrowText = true;
}

void MariaDb(DriverTraits& t, const DriverInfo&) {
    // A zero date comes through the driver's own type as null ('0000-00-00') or with a month or
    // day 0 ('2024-00-00'); its text shows it. Its text of a date costs it a formatting per cell.
    t.textRead = TextRead::DatesAndTimesWhereNullOrZero;
    // An UPDATE counts the rows it changed, not those it found.
    t.rowCountMatches = false;
    // INSERT ... RETURNING since MariaDB 10.5; no DEFAULT VALUES.
    t.forms.ReturningClause = u" RETURNING ";
    t.forms.EmptyInsert = u" () VALUES ()";
    // The session's own: it sees no other client's insert.
    t.generatedKeyQuery = u"SELECT LAST_INSERT_ID()";
}

void MariaDbOdbc(DriverTraits& t, const DriverInfo&) {
    // MariaDB's driver counts the length of a truncated text in its own UTF-8, gives a piece of
    // SQLGetData with more to come a length that is not what it wrote, and reads past its own
    // buffer when it cuts wide text to a bound cell.
    t.exactLengths = false;
    t.cutsWideCellsSafely = false;
    // It claims SQL_GD_BLOCK but always reads the rowset's first row. Its static cursor fetches
    // a row alone by its position, and narrow text it cuts within the cell (leaving out the
    // terminator of a full cell).
    t.blockGetData = false;
    t.scrollsToReread = true;
    // It takes a byte count for characters and reads past the text.
    t.terminatedArguments = true;
}

void Db2(DriverTraits& t, const DriverInfo&) {
    // The session's own: it sees no other client's insert.
    t.generatedKeyQuery = u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1";
}

void Db2ForI(DriverTraits& t, const DriverInfo&) {
    // Under commitment control a file must be journaled: INSERT, UPDATE, DELETE and a locking
    // read of another fail with SQL7008 (SQLCODE -7008, reason code 3) before changing anything.
    t.noTransactionForTable = -7008;
    // Commit mode *NONE may not show in the isolation the driver reports.
    t.countsRowsReached = true;
}

// Every entry that matches applies, in this order.
constexpr KnownDriver kKnown[] = {
    {u"PostgreSQL", nullptr, PostgreSql},
    {nullptr, u"psqlodbc", PsqlOdbc},
    {u"SQLite", nullptr, SqLite},
    {nullptr, u"sqlite3odbc", SqLiteOdbc},
    {nullptr, u"sqliteodbc", SqLiteOdbc},
    {u"MariaDB", nullptr, MariaDb},
    {u"MySQL", nullptr, MariaDb},
    {nullptr, u"maodbc", MariaDbOdbc},
    {u"DB2", nullptr, Db2},
    {u"DB2/400 SQL", nullptr, Db2ForI},
};

// Whether a name, in lower case, contains part (any name where part is null).
bool Contains(const std::u16string& lowerName, const char16_t* part) {
    return part == nullptr ||
           lowerName.find(text::LowerAscii(std::u16string(part))) != std::u16string::npos;
}

}  // namespace

void DriverTraits::ApplyTo(ado::dataset::WriteTarget& target) const {
    target.Quote = identifierQuote;
    if (!catalogNamesTables) target.Catalog.clear();
    target.CompareDateTimes = compareDateTimes;
    target.RowCountMatches = rowCountMatches;
    target.Forms = forms;
    target.CountsRowsReached = countsRowsReached;
}

DriverTraits TraitsOf(const DriverInfo& info) {
    DriverTraits t;
    t.dbmsName = info.dbmsName;
    t.driverName = info.driverName;
    t.blockGetData = (info.getDataExtensions & SQL_GD_BLOCK) != 0;
    t.identifierQuote = info.identifierQuote == u" " ? u"" : info.identifierQuote;
    t.identifierCase = info.identifierCase;
    t.catalogNamesTables =
        info.schemaUsage == 0 && (info.catalogUsage & SQL_CU_DML_STATEMENTS) != 0;
    // DB2's SQL_TXN_NOCOMMIT, the isolation of IBM i's commit mode *NONE.
    constexpr SQLUINTEGER kNoCommit = 0x20;
    t.transactions =
        info.txnCapable != SQL_TC_NONE && info.txnIsolation != 0 && info.txnIsolation != kNoCommit;

    const std::u16string dbms = text::LowerAscii(info.dbmsName);
    const std::u16string driver = text::LowerAscii(info.driverName);
    for (const KnownDriver& known : kKnown)
        if (Contains(dbms, known.dbmsName) && Contains(driver, known.driverName))
            known.apply(t, info);
    return t;
}

DriverTraits TraitsOfLibrary(const std::u16string& library) {
    DriverInfo info;
    info.driverName = library;
    return TraitsOf(info);
}

}  // namespace ado::odbc
