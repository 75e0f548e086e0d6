#pragma once

// The test databases that scripts/testdb.sh starts, as the database tests see them. Each test
// body runs once per backend; a backend whose settings are not in the environment is skipped.
// What a backend's database and driver do differently is written once, in its entry of
// Backends() below: test bodies ask for the fact (a type name, a statement form, a driver's
// way), never for the backend's name, so that another backend is one more entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "ado/components/ADOConnection.h"
#include "ado/components/ADOQuery.h"
#include "ado/odbc/Odbc.h"
#include "profiles/ConnectionProfiles.h"
#include "text/Cp950.h"

namespace dbtest {

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}
inline std::string Env(const std::string& name) { return Env(name.c_str()); }

// A value that the driver cannot hand over exactly, so that it never finds a row: four rows
// (v, name) of which rows 1 and 2, and rows 3 and 4, are told apart only by v.
struct InexactRows {
    std::string type;                // of v
    std::string values;              // the four rows, as a VALUES list
    std::vector<std::string> shown;  // each row's "v as shown|name"; empty: not compared
    // With a key such a value is compared as the text it was read as: a keyed row holding it
    // takes a typed change.
    std::string keyedType, keyedValue;
    std::u16string typed;
    std::string stored;
};

// A value that the dataset holds only approximately (a decimal that is no number, a time with
// fractions of a second), beside the plain value it would be taken for.
struct ApproximateValue {
    std::string type, odd, plain;
};

struct Backend {
    std::string name;  // "pg", "sqlite", "mariadb", "ibmi..."; also the suffix of table names
    std::string dsn;   // ODBC data source
    std::string user;
    std::string password;
    bool available = false;

    // Where it is.
    std::string database;  // its catalog, as 主機名稱 names it
    std::string port;      // of its server
    // What the host test's "Library." names: a schema, or (libraryIsCatalog) the database.
    std::string library;
    bool libraryIsCatalog = false;
    bool hasSchemas = false;  // CREATE SCHEMA makes a library of tables
    // The host test's server and the driver manager's directory whose provider file points the
    // host provider at it; no host: the host provider reaches no server of this backend.
    std::string host;
    std::string hostOdbcSysIni;

    // Its SQL: type names and statement forms.
    std::string quote;        // of identifiers, as the driver quotes them
    bool foldsUpper = false;  // stores an unquoted name in upper case (DB2); the tests type lower
    std::string serialKey;    // a key column "id" that the database generates
    std::string blobType, boolType, doubleType, uuidType;
    std::string textType;           // what a value is cast to, to read it as the database writes it
    std::string timestampType;      // without fractions of a second
    std::string fineTimestampType;  // keeping milliseconds at least
    std::string trueLiteral, falseLiteral;
    std::string bytesBefore, bytesAfter;  // around hex digits: a binary literal
    std::string textBefore, textAfter;    // around hex digits of UTF-8: a text literal
    std::string (*series)(int n);         // a table (x) of the integers 1..n
    std::string (*concat)(const std::string& a, const std::string& b);
    std::string slowTable;           // a table that takes 20 s to compute
    std::string sessionTable;        // a table (pid) naming the server session; empty: none
    std::string serverQuery;         // the database's name and the server's port
    std::string shortLockWait;       // driver keywords: a session gives up soon on a locked row
    std::string colonsQuery;         // a table (v) "2,3" where "::" reaches it as ":"; empty: none
    std::string rollbackOnErrorDsn;  // a data source that rolls back on any error; empty: none

    // Its driver's ways.
    std::string passwordKeyword;  // of the driver's connection string
    std::string refusedLogin;     // SQLSTATE, or its class, of a wrong password; empty: any login
    std::string uniqueWord;       // in the database's message on a duplicate key
    std::string checkWord;        // in its message on a failed CHECK
    bool exactDecimals = true;    // numeric(15,2) reported and held as a decimal
    bool declaredKinds = true;    // time, text, blob, varchar and char reported as declared
    bool padsChar = true;         // CHAR values keep their trailing blanks
    bool hasGuid = false;         // uuid read as a GUID
    bool reportsKeyRequired = true;      // a generated key reported as NOT NULL
    bool longBinary = true;              // a blob reported as a long binary
    bool allowsUnnamedColumn = false;    // a result column without a name
    bool integerKeyIsGenerated = false;  // an INTEGER PRIMARY KEY left empty gets a value
    std::vector<ApproximateValue> approximate;
    InexactRows inexact;

    // How the program writes on it.
    bool holdsRowLock = true;  // the row read before a change stays locked until the commit
    // A table's first locked read is refused a transaction (IBM i: a file not journaled), and
    // the change then goes alone: one more statement before the expected ones.
    bool refusesFirstLock = false;
    bool countsRowsReached = false;  // keyless UPDATE and DELETE count the rows they reach
    bool readsNewRowBack = true;     // a new row without a key is read back as stored

    // The ODBC test's connection text for this backend.
    std::string OdbcText() const {
        return profiles::ComposeOdbcConnectionText(dsn, user, password, "");
    }
    bool HasHost() const { return !host.empty(); }
    // The host provider reaches it without pointing the driver manager elsewhere.
    bool HostByDefault() const { return HasHost() && hostOdbcSysIni == Env("ODBCSYSINI"); }
    bool ChecksPasswords() const { return !refusedLogin.empty(); }
    // An identifier quoted.
    std::string Q(const std::string& identifier) const { return quote + identifier + quote; }
    // An unquoted name as the database stores it, and as its catalog and results give it.
    template <class String>
    String Stored(String unquoted) const {
        if (foldsUpper)
            for (auto& c : unquoted)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<typename String::value_type>(c - 'a' + 'A');
        return unquoted;
    }
    // A binary literal of hex digits.
    std::string Bytes(const std::string& hex) const { return bytesBefore + hex + bytesAfter; }
};

inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

// The backends, one entry each: the settings scripts/testdb.sh exports, and the facts.
inline Backend Postgres() {
    Backend b;
    b.name = "pg";
    b.textType = "varchar(40)";
    b.dsn = Env("AS400_TEST_PG_DSN");
    b.user = Env("AS400_TEST_PG_USER");
    b.password = Env("AS400_TEST_PG_PASSWORD");
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    b.database = Env("AS400_TEST_PG_DATABASE");
    b.port = Env("AS400_TEST_PG_PORT");
    b.library = "public";
    b.hasSchemas = true;
    b.host = Env("AS400_TEST_PG_HOST");
    b.hostOdbcSysIni = Env("ODBCSYSINI");
    b.quote = "\"";
    b.serialKey = "id serial primary key";
    b.blobType = "bytea";
    b.boolType = "boolean";
    b.doubleType = "double precision";
    b.uuidType = "uuid";
    b.timestampType = b.fineTimestampType = "timestamp";
    b.trueLiteral = "true";
    b.falseLiteral = "false";
    b.bytesBefore = "'\\x";
    b.bytesAfter = "'::bytea";
    b.textBefore = "convert_from('\\x";
    b.textAfter = "'::bytea, 'UTF8')";
    b.series = [](int n) { return "generate_series(1, " + std::to_string(n) + ") as s(x)"; };
    b.concat = [](const std::string& x, const std::string& y) { return x + " || " + y; };
    b.slowTable = "(select pg_sleep(20) as s) x";
    b.sessionTable = "(select cast(pg_backend_pid() as varchar(20)) as pid) s";
    b.serverQuery = "select current_database() as db, inet_server_port() as port";
    b.shortLockWait = "ConnSettings={set lock_timeout = 300}";
    // An array slice [2:3], which "2::3" would not be.
    b.colonsQuery = "(select array_to_string((array[1,2,3])[2::3], ',') as v) s";
    b.rollbackOnErrorDsn = Env("AS400_TEST_PG_TXROLLBACK_DSN");
    b.passwordKeyword = "PWD";
    b.refusedLogin = "08";  // psqlODBC refuses a login with a connection failure
    b.uniqueWord = "unique";
    b.checkWord = "check";
    b.hasGuid = true;
    b.approximate = {{"numeric(10,2)", "'NaN'", "0"}, {"time", "'10:00:00.5'", "'10:00:00'"}};
    // psqlODBC hands over BC dates without their era and 'infinity' as 9999-12-31 23:59:59.
    b.inexact = {"timestamp",
                 "('0044-03-15 10:00:00 BC', 'a'), ('0044-03-15 10:00:00', 'a'), "
                 "('infinity', 'b'), ('9999-12-31 23:59:59', 'b')",
                 {"0044-03-15 10:00:00 BC|a", "", "", ""},
                 "date",
                 "'infinity'",
                 u"2024-01-02",
                 "2024-01-02"};
    return b;
}

inline Backend Sqlite() {
    Backend b;
    b.name = "sqlite";
    b.textType = "text";
    b.dsn = Env("AS400_TEST_SQLITE_DSN");
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    b.database = "main";
    b.quote = "\"";
    b.serialKey = "id integer primary key autoincrement";
    b.blobType = "blob";
    b.boolType = "bit";
    b.doubleType = "double";
    b.uuidType = "varchar(36)";
    b.timestampType = b.fineTimestampType = "timestamp";
    b.trueLiteral = "1";
    b.falseLiteral = "0";
    b.bytesBefore = "x'";
    b.bytesAfter = "'";
    b.textBefore = "cast(x'";
    b.textAfter = "' as text)";
    b.series = [](int n) {
        return "(with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
               std::to_string(n) + ") select x from c) s";
    };
    b.concat = [](const std::string& x, const std::string& y) { return x + " || " + y; };
    // sqliteodbc ignores the query time-out: the layer cancels it.
    b.slowTable =
        "(with recursive c(x) as (select 1 union all select x + 1 from c "
        "where x < 2000000000) select count(*) as n from c) x";
    b.shortLockWait = "Timeout=300";
    b.passwordKeyword = "PWD";
    b.uniqueWord = "unique";
    b.checkWord = "check";
    // sqliteodbc holds numeric(15,2) as a double and reports a blob as a byte string.
    b.exactDecimals = false;
    b.declaredKinds = false;
    b.padsChar = false;
    b.reportsKeyRequired = false;
    b.longBinary = false;
    b.allowsUnnamedColumn = true;
    b.integerKeyIsGenerated = true;  // the rowid
    b.approximate = {{"numeric(10,2)", "'NaN'", "0"}, {"time", "'10:00:00.5'", "'10:00:00'"}};
    // Any value in any column.
    b.inexact = {"integer",
                 "(1.5, 'a'), (1, 'a'), ('abc', 'b'), (0, 'b')",
                 {"1.5|a", "1|a", "abc|b", "0|b"},
                 "integer",
                 "'abc'",
                 u"5",
                 "5"};
    return b;
}

inline Backend MariaDb() {
    Backend b;
    b.name = "mariadb";
    b.textType = "char(40)";
    b.dsn = Env("AS400_TEST_MARIADB_DSN");
    b.user = Env("AS400_TEST_MARIADB_USER");
    b.password = Env("AS400_TEST_MARIADB_PASSWORD");
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    b.database = b.library = Env("AS400_TEST_MARIADB_DATABASE");
    b.port = Env("AS400_TEST_MARIADB_PORT");
    b.libraryIsCatalog = true;
    b.host = Env("AS400_TEST_MARIADB_HOST");
    b.hostOdbcSysIni = Env("AS400_TEST_MARIADB_HOST_ODBCSYSINI");
    b.quote = "`";
    b.serialKey = "id integer primary key auto_increment";
    b.blobType = "blob";
    // Its boolean is a small integer and its timestamp updates itself.
    b.boolType = "bit(1)";
    b.doubleType = "double";
    b.uuidType = "varchar(36)";
    b.timestampType = "datetime";
    b.fineTimestampType = "datetime(3)";
    b.trueLiteral = "1";
    b.falseLiteral = "0";
    b.bytesBefore = "x'";
    b.bytesAfter = "'";
    b.textBefore = "convert(x'";
    b.textAfter = "' using utf8mb4)";
    b.series = [](int n) { return "(select seq as x from seq_1_to_" + std::to_string(n) + ") s"; };
    b.concat = [](const std::string& x, const std::string& y) {
        return "concat(" + x + ", " + y + ")";
    };
    b.slowTable = "(select sleep(20) as s) x";
    b.sessionTable = "(select cast(connection_id() as char(20)) as pid) s";
    b.serverQuery = "select database() as db, cast(@@port as signed) as port";
    b.shortLockWait = "INITSTMT={set innodb_lock_wait_timeout = 1}";
    b.passwordKeyword = "PASSWORD";
    b.refusedLogin = "28000";
    b.uniqueWord = "duplicate";  // "Duplicate entry"
    b.checkWord = "constraint";
    b.padsChar = false;
    b.reportsKeyRequired = false;
    // No decimal NaN; its decimals keep more places than the fixed point.
    b.approximate = {{"decimal(20,10)", "0.00001", "0"}, {"time(1)", "'10:00:00.5'", "'10:00:00'"}};
    // Zero dates: its driver gives them as null unless read as text.
    b.inexact = {"date",
                 "('0000-00-00', 'a'), (null, 'a'), ('2024-00-00', 'b'), ('2024-01-01', 'b')",
                 {"0000-00-00|a", "", "2024-00-00|b", ""},
                 "date",
                 "'0000-00-00'",
                 u"2024-01-02",
                 "2024-01-02"};
    return b;
}

// PostgreSQL behind the test driver that imitates IBM i Access ODBC (tests/ibmi/), as a site's
// data source is: "ibmi" at IBM's defaults (CommitMode=2, no extended column information, its
// library's tables not journaled), "ibmi_cmt0" at CommitMode=0, "ibmi_extcol" with extended
// column information, "ibmi_jrn" on a library whose tables are journaled. The SQL underneath is
// PostgreSQL's; the driver shows names in upper case, as DB2 stores unquoted names.
inline Backend IbmI(const std::string& name, const char* dsnVariable, const std::string& library) {
    Backend b = Postgres();
    b.name = name;
    b.dsn = Env(dsnVariable);
    b.available = b.available && !b.dsn.empty();
    b.library = library;
    // The host test's default template reaches the driver where no provider file is; at the
    // defaults only, as the template sets no commit mode.
    b.host = name == "ibmi" ? Env("AS400_TEST_IBMI_HOST") : "";
    b.hostOdbcSysIni = name == "ibmi" ? Env("AS400_TEST_IBMI_HOST_ODBCSYSINI") : "";
    b.foldsUpper = true;
    b.serialKey = "id integer generated by default as identity primary key";
    b.shortLockWait = "TestRecordWait=300";  // the imitation's own: IBM i waits as the file says
    b.rollbackOnErrorDsn.clear();
    // DB2 has no BC timestamps and no 'infinity': what psqlODBC hides of them is PostgreSQL's.
    b.inexact = {};
    // Only the journaled library's tables have transactions, and only where the commit mode is
    // not *NONE; the others are written alone, and at the defaults first refused (SQL7008).
    b.holdsRowLock = name == "ibmi_jrn";
    b.refusesFirstLock = name == "ibmi" || name == "ibmi_extcol";
    b.countsRowsReached = true;
    b.readsNewRowBack = false;  // no INSERT ... RETURNING, no rowid
    return b;
}

inline std::vector<Backend> Backends() {
    return {Postgres(),
            Sqlite(),
            MariaDb(),
            IbmI("ibmi", "AS400_TEST_IBMI_DSN", "IBMI"),
            IbmI("ibmi_cmt0", "AS400_TEST_IBMI_CMT0_DSN", "IBMICMT0"),
            IbmI("ibmi_extcol", "AS400_TEST_IBMI_EXTCOL_DSN", "IBMIEXT"),
            IbmI("ibmi_jrn", "AS400_TEST_IBMI_JOURNALED_DSN", "IBMIJRN")};
}

inline Backend ByName(const std::string& name) {
    for (Backend& b : Backends())
        if (b.name == name) return b;
    ADD_FAILURE() << "no backend " << name;
    return {};
}

// Points the host provider at a backend's server while it lives: the registration is read from
// the driver manager's directory at each connect; both directories register the same drivers.
class HostRegistration {
  public:
    explicit HostRegistration(const Backend& b) : saved_(Env("ODBCSYSINI")) {
        setenv("ODBCSYSINI", b.hostOdbcSysIni.c_str(), 1);
    }
    ~HostRegistration() { setenv("ODBCSYSINI", saved_.c_str(), 1); }
    HostRegistration(const HostRegistration&) = delete;
    HostRegistration& operator=(const HostRegistration&) = delete;

  private:
    std::string saved_;
};

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

// Runs one statement that returns no rows (set-up), throwing EDatabaseError on failure.
inline void Exec(const TADOConnection& connection, const std::string& sql) {
    ado::odbc::OdbcStatement stmt = connection.Handle()->NewStatement();
    const std::u16string wide = AnsiToWide(sql);
    SQLRETURN rc = ado::odbc::ExecDirect(stmt, wide);
    if (rc != SQL_NO_DATA) stmt.Check(rc, sql);
}

// Runs a statement on a connection of its own that gives up soon on a locked row; the driver's
// keywords for that need a connection string beside the ODBC test's.
inline void ExecImpatiently(const Backend& b, const std::string& sql) {
    ado::odbc::OdbcEnvironment environment;
    ado::odbc::OdbcHandle dbc(SQL_HANDLE_DBC, environment.Get());
    const std::string text =
        "DSN=" + b.dsn + ";UID=" + b.user + ";PWD=" + b.password + ";" + b.shortLockWait;
    const SQLRETURN rc = ado::odbc::DriverConnect(dbc.Get(), text::Utf8ToUtf16(text));
    if (!ado::odbc::Succeeded(rc))
        throw ado::odbc::DiagnosticError(SQL_HANDLE_DBC, dbc.Get(), "connect", {b.password});
    ado::odbc::OdbcConnection c(environment.Shared(), std::move(dbc), {b.password});
    ado::odbc::OdbcStatement stmt = c.NewStatement();
    const SQLRETURN done = ado::odbc::ExecDirect(stmt, text::Utf8ToUtf16(sql));
    if (done != SQL_NO_DATA) stmt.Check(done, sql);
}

// Runs set-up statements on the backend through a connection of their own.
inline void ExecAll(const Backend& b, const std::vector<std::string>& statements) {
    TADOConnection c;
    c.SetConnectionString(AnsiToWide(b.OdbcText()));
    c.Open();
    for (const auto& sql : statements) Exec(c, sql);
}

// The rows of a query as another client reads them: each row's shown values joined by ":".
inline std::vector<std::u16string> ReadRows(const Backend& b, const std::string& sql) {
    TADOConnection c;
    c.SetLoginPrompt(false);
    c.SetConnectionString(AnsiToWide(b.OdbcText()));
    TADOQuery q;
    q.SetConnection(&c);
    q.SQL().Add(sql);
    c.Open();
    q.Open();
    std::vector<std::u16string> rows;
    q.First();
    for (int r = 0; r < q.RecordCount(); ++r, q.Next()) {
        std::u16string row;
        for (int f = 0; f < q.FieldCount(); ++f)
            row += (f ? u":" : u"") + q.Fields(f).DisplayText();
        rows.push_back(row);
    }
    return rows;
}

// A text literal in plain ASCII, so no SQL text depends on the driver's conversions (sqliteodbc
// garbles characters beyond U+FFFF in SQL text).
inline std::string TextLiteral(const Backend& b, const std::u16string& value) {
    std::string hex;
    for (unsigned char c : text::Utf16ToUtf8(value)) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return b.textBefore + hex + b.textAfter;
}

}  // namespace dbtest

#define SKIP_UNLESS_AVAILABLE(backend)                                                           \
    do {                                                                                         \
        if (!(backend).available) GTEST_SKIP() << (backend).name << " test database not set up"; \
    } while (0)
