#pragma once

// What the connected driver and its database do differently: found once, right after the connect,
// from what the driver reports of itself, and handed to everything that talks to the driver,
// reads a result or writes a row. The only place that knows databases and drivers by name.

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "ado/dataset/StatementBuilder.h"

namespace ado::odbc {

// What the driver reports of itself (SQLGetInfo), and the C library's decimal point at the connect.
struct DriverInfo {
    std::u16string dbmsName;    // SQL_DBMS_NAME
    std::u16string driverName;  // SQL_DRIVER_NAME: the driver's library
    // SQL_IDENTIFIER_QUOTE_CHAR, " " for none; the standard's where the driver does not say.
    std::u16string identifierQuote = u"\"";
    SQLUINTEGER getDataExtensions = 0;           // SQL_GETDATA_EXTENSIONS
    SQLUSMALLINT identifierCase = SQL_IC_MIXED;  // SQL_IDENTIFIER_CASE
    SQLUSMALLINT txnCapable = SQL_TC_ALL;        // SQL_TXN_CAPABLE
    // The connection's SQL_ATTR_TXN_ISOLATION: 0, or DB2's "no commit" (IBM i's commit mode
    // *NONE), where a transaction commits each statement as it runs and rolls nothing back.
    SQLUINTEGER txnIsolation = SQL_TXN_READ_COMMITTED;
    // SQL_SCHEMA_USAGE and SQL_CATALOG_USAGE; schemaUsage 1 (any) where the driver did not say, so
    // that the catalog is not named.
    SQLUINTEGER schemaUsage = 1;
    SQLUINTEGER catalogUsage = 0;
    char cDecimalPoint = '.';  // first byte of the C library's LC_NUMERIC decimal point
};

// Which kinds are read as the driver's text, where their native form would hide what the
// database holds, and parsed strictly.
enum class TextRead {
    None,
    DatesAndTimes,  // dates and timestamps
    AllButText,     // every kind but text and binary
    // Dates and timestamps natively, and as text where the native value may stand for one the
    // native form cannot hold: a year not after 0, a date of the day the statement ran (in any
    // year), 9999-12-31 23:59:59. The native form of such a driver needs no formatting of a text
    // per cell.
    DatesAndTimesWhereHidden,
    // The same where the native form gives what it cannot hold as null or with a month or day 0.
    DatesAndTimesWhereNullOrZero,
};

struct DriverTraits {
    std::u16string dbmsName;
    std::u16string driverName;

    // How to talk to the driver.
    // Only narrow entry points: statement texts and catalog arguments go to it as UTF-8 through
    // the narrow calls (unixODBC would narrow a wide text to the low byte of each unit), and the
    // names it reports come widened byte by byte.
    bool narrowEntryPoints = false;
    // Told after the narrow connect that the application is a Unicode one (SQL_ATTR_ANSI_APP), as
    // the wide connect would have told it.
    bool unicodeApplication = true;
    // The length it reports of a truncated text is the length of the whole value.
    bool exactLengths = true;
    // SQLGetData reads the row that SQLSetPos positioned on within a block.
    bool blockGetData = true;
    // Where it does not: a static cursor fetches a row alone by its absolute position, where
    // SQLGetData reads it; a block holding a cell to read again is fetched again row by row. Such a
    // driver's narrow text, cut, stays within its cell.
    bool scrollsToReread = false;
    // A wide text cut to its bound cell stays within the cell. Where not, wide text is bound with
    // room for every character as a surrogate pair, or, longer than that can be, not at all.
    bool cutsWideCellsSafely = true;
    // Its narrow text is the database's own bytes, whatever the C library's locale: wide text is
    // bound as narrow, a byte a character, and taken where it is ASCII; any other cell is read
    // again as wide text. The driver then converts no cell of ASCII to UTF-16.
    bool asciiNarrowText = false;
    // String arguments go terminated (SQL_NTS), not counted: a counted one is read past. A text
    // holding a NUL then cannot be passed and is refused.
    bool terminatedArguments = false;

    // How to read.
    TextRead textRead = TextRead::None;
    // A text size that means "no limit known" rather than the column's limit; 0 where none does.
    int unlimitedTextSize = 0;
    // The byte the driver writes for the point of a decimal's text.
    char decimalPoint = '.';
    // The quote of identifiers; empty where the driver quotes none.
    std::u16string identifierQuote = u"\"";
    // How the database folds unquoted identifiers (SQL_IDENTIFIER_CASE).
    SQLUSMALLINT identifierCase = SQL_IC_MIXED;
    // Whether tables are named with their catalog in statements (where the database has catalogs
    // and no schemas).
    bool catalogNamesTables = false;

    // How to write: the standard's statement forms unless the database has its own.
    ado::dataset::StatementForms forms = {u" FOR UPDATE", u" DEFAULT VALUES", u"", u""};
    // Dates and times find a row by "= ?": the driver hands them over as the database holds them.
    bool compareDateTimes = true;
    // An UPDATE's row count counts the rows found, not only those whose values changed.
    bool rowCountMatches = true;
    // The session's last generated key; empty where the database has no such query.
    std::u16string generatedKeyQuery;
    // The statement that begins a write transaction; empty: autocommit is turned off instead.
    std::u16string beginTransaction;
    // Whether a write can have a transaction: the driver has them (SQL_TXN_CAPABLE) and they are
    // more than a name (an isolation of none: IBM i's commit mode *NONE).
    bool transactions = true;
    // The native code with which the database refuses a table a transaction, before the
    // statement changed anything (IBM i: SQL7008, a file that is not journaled); 0 where none.
    // Such a table is written by one statement alone in autocommit.
    long noTransactionForTable = 0;
    // UPDATE and DELETE without the key count the rows they reach inside a transaction too, for
    // a database where it may roll nothing back without the driver telling (IBM i at *NONE).
    bool countsRowsReached = false;

    // Puts the database's own ways of writing into target.
    void ApplyTo(ado::dataset::WriteTarget& target) const;
};

// The traits of a driver by what it reports: the standard ODBC ways (a DriverTraits as
// constructed), then the ways of each known database and driver it is.
DriverTraits TraitsOf(const DriverInfo& info);

// What is known of a driver by its library's name alone, before it is connected (whether it has
// wide entry points).
DriverTraits TraitsOfLibrary(const std::u16string& library);

}  // namespace ado::odbc
