// The test driver that imitates IBM i Access ODBC (ImitationDriver.cpp), through unixODBC as the
// program calls it: each documented way holds. What a write did is read back through psqlODBC
// directly. Reads the settings of scripts/testdb.sh from the environment; skips without them.

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "text/Cp950.h"

namespace {

// An unset variable and one set to the empty string both come back as "", so the callers' empty()
// checks treat them alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::u16string U16(const std::string& utf8) { return text::Utf8ToUtf16(utf8); }

// Lends the string's own buffer to ODBC calls that take a non-const SQLWCHAR*. The cast relies on
// SQLWCHAR being 16 bits wide, as in unixODBC. The string must outlive the call and must not be
// resized while the pointer is in use; data() is null-terminated, which is what SQL_NTS needs.
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

// Quotes a connection-string value in braces so that a semicolon inside it does not end the value.
// A closing brace is doubled: a}b becomes {a}}b}. Working on UTF-8 bytes is sound because the byte
// of } never occurs inside a multi-byte character.
std::u16string Braced(const std::string& v) {
    std::string out = "{";
    for (char c : v) out += c == '}' ? std::string("}}") : std::string(1, c);
    return U16(out + "}");
}

// The first diagnostic record of a failed call.
struct Outcome {
    SQLRETURN rc = SQL_SUCCESS;
    std::u16string state;
    SQLINTEGER native = 0;
    std::u16string message;
    // SQL_SUCCESS_WITH_INFO counts as success. SQL_NO_DATA does not, so a caller that accepts it
    // must test rc itself, as Setup does.
    bool ok() const { return SQL_SUCCEEDED(rc); }
};

// Must run directly after the call it judges, with that call's handle and the matching handle
// type, because the next ODBC call on a handle replaces its diagnostics. After a success the
// state, native code and message stay empty. If no record can be read, state and message stay
// empty too and only rc tells of the failure.
Outcome Diagnose(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
    Outcome o;
    o.rc = rc;
    if (SQL_SUCCEEDED(rc)) return o;
    SQLWCHAR state[6] = {0}, message[1024] = {0};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(type, h, 1, state, &o.native, message, 1024, &length))) {
        o.state = reinterpret_cast<char16_t*>(state);
        o.message = reinterpret_cast<char16_t*>(message);
    }
    return o;
}

// Makes UTF-16 text printable in assertion messages and comparable with plain strings. Each code
// unit outside ASCII becomes one question mark, so a surrogate pair gives two.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// One connection through the driver manager, autocommit as the ODBC default.
class Connection {
  public:
    Connection() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // The ODBC version has to be set before a connection handle is allocated from the
        // environment; otherwise the driver manager refuses the allocation with a sequence error.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    }
    // Tears down in the reverse order of the constructor. A connection handle can only be freed
    // once disconnected, and the environment only once it has no connection left. The flag skips
    // the disconnect when Open failed or was not called.
    ~Connection() {
        if (connected_) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Takes the text by value because W needs a writable buffer. SQL_DRIVER_NOPROMPT makes
    // incomplete or wrong settings fail with a diagnostic instead of opening a dialog.
    Outcome Open(std::u16string text) {
        Outcome o = Diagnose(SQLDriverConnectW(dbc_, nullptr, W(text), SQL_NTS, nullptr, 0, nullptr,
                                               SQL_DRIVER_NOPROMPT),
                             SQL_HANDLE_DBC, dbc_);
        connected_ = o.ok();
        return o;
    }
    SQLHDBC Get() const { return dbc_; }

    // Returns void because the ASSERT macros can only be used in functions without a return value.
    // With autocommit off, the caller ends the transaction through End.
    void SetAutocommit(bool on) {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttrW(
            dbc_, SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0)));
    }
    Outcome End(SQLSMALLINT completion) {
        return Diagnose(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion), SQL_HANDLE_DBC, dbc_);
    }
    // Only for information types that answer with a string. The buffer size is passed in bytes,
    // not characters, as SQLGetInfoW expects. Numeric types such as SQL_IDENTIFIER_CASE need a
    // direct call with a variable of their own type.
    std::u16string Info(SQLUSMALLINT type) {
        SQLWCHAR buffer[256] = {0};
        SQLSMALLINT length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfoW(dbc_, type, buffer, sizeof buffer, &length)));
        return reinterpret_cast<char16_t*>(buffer);
    }

  private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

// Owns one statement handle. Declare it after its Connection, so that it is destroyed first, while
// the connection it belongs to is still open.
class Statement {
  public:
    explicit Statement(const Connection& c) { SQLAllocHandle(SQL_HANDLE_STMT, c.Get(), &h_); }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT Get() const { return h_; }

    // A select leaves a cursor open on the handle. Call Rows, or use a new Statement, before
    // executing again; otherwise the next call fails with an invalid cursor state.
    Outcome Exec(const std::string& sql) {
        std::u16string text = U16(sql);
        return Diagnose(SQLExecDirectW(h_, W(text), SQL_NTS), SQL_HANDLE_STMT, h_);
    }
    // Gives the result of a direct ODBC call on Get() the same form as Exec's; the catalog tests
    // use it for functions that have no wrapper here.
    Outcome Check(SQLRETURN rc) { return Diagnose(rc, SQL_HANDLE_STMT, h_); }
    // Every row of the current result, each value as text ("" for null), joined by ":".
    std::vector<std::u16string> Rows() {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(h_, &columns);
        std::vector<std::u16string> rows;
        // Ends at the first fetch that does not succeed, normally SQL_NO_DATA after the last row.
        // A result without rows gives an empty vector.
        while (SQL_SUCCEEDED(SQLFetch(h_))) {
            std::u16string row;
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                SQLWCHAR value[512] = {0};
                SQLLEN ind = 0;
                // The indicator tells a null from a value, since the buffer is not filled for a
                // null. A row holding 1 and 'one' becomes "1:one"; a null and an empty string look
                // the same in the text.
                SQLGetData(h_, c, SQL_C_WCHAR, value, sizeof value, &ind);
                row +=
                    (c > 1 ? u":" : u"") +
                    std::u16string(ind == SQL_NULL_DATA ? u"" : reinterpret_cast<char16_t*>(value));
            }
            rows.push_back(row);
        }
        // Closing the cursor lets the same handle run another statement, which several tests do.
        SQLCloseCursor(h_);
        return rows;
    }
    // Reads a string field of a column descriptor; columns count from 1. It needs a result that is
    // still open, so call it after Exec and before Rows.
    std::u16string Attribute(SQLUSMALLINT col, SQLUSMALLINT field) {
        SQLWCHAR buffer[256] = {0};
        SQLSMALLINT length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(
            SQLColAttributeW(h_, col, field, buffer, sizeof buffer, &length, nullptr)));
        return reinterpret_cast<char16_t*>(buffer);
    }
    SQLLEN NumericAttribute(SQLUSMALLINT col, SQLUSMALLINT field) {
        // The start value of -1 keeps a call that sets nothing from passing as an attribute value
        // of 0.
        SQLLEN value = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLColAttributeW(h_, col, field, nullptr, 0, nullptr, &value)));
        return value;
    }

  private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

class ImitationDriver : public ::testing::Test {
  protected:
    // GTEST_SKIP in SetUp also keeps the test body from running, so no test tries to connect
    // without these two settings. The parameterized fixtures inherit this check.
    void SetUp() override {
        if (Env("AS400_TEST_IBMI_DSN").empty() || Env("ODBCSYSINI").empty())
            GTEST_SKIP() << "test databases not set up (scripts/testdb.sh)";
    }

    // Takes the name of the environment variable that holds the data source name, not the data
    // source name itself. The addition must bring its own leading semicolon: with ";CMT=0" the
    // text ends in ;PWD={...};CMT=0. The password is braced because it may hold characters with a
    // meaning in connection strings.
    static std::u16string Text(const std::string& dsnVariable, const std::string& more = "") {
        return U16("DSN=" + Env(dsnVariable.c_str()) + ";UID=" + Env("AS400_TEST_PG_USER") +
                   ";PWD=") +
               Braced(Env("AS400_TEST_PG_PASSWORD")) + U16(more);
    }
    // A connection through the test driver: the default data source unless named.
    static void Open(Connection& c, const std::string& dsn = "AS400_TEST_IBMI_DSN",
                     const std::string& more = "") {
        const Outcome o = c.Open(Text(dsn, more));
        ASSERT_TRUE(o.ok()) << Narrow(o.message);
    }
    // psqlODBC directly, as another client reads the test database.
    static std::vector<std::u16string> Truth(const std::string& sql) {
        Connection c;
        EXPECT_TRUE(c.Open(Text("AS400_TEST_PG_DSN")).ok());
        Statement s(c);
        EXPECT_TRUE(s.Exec(sql).ok()) << sql;
        return s.Rows();
    }
    // Prepares tables past the driver under test. The connection is in autocommit, so each
    // statement is visible to other connections once it has run. A failure is reported with its
    // SQL text, but the remaining statements still run.
    static void Setup(const std::vector<std::string>& statements) {
        Connection c;
        EXPECT_TRUE(c.Open(Text("AS400_TEST_PG_DSN")).ok());
        for (const auto& sql : statements) {
            Statement s(c);
            const Outcome o = s.Exec(sql);
            // ODBC 3 returns SQL_NO_DATA for an update or delete that touches no row, which is no
            // failure here.
            EXPECT_TRUE(o.ok() || o.rc == SQL_NO_DATA) << sql << ": " << Narrow(o.message);
        }
    }
};

// ---- commitment control and journals ----

struct CommitCase {
    const char* name;
    const char* dsn;   // environment variable naming the data source
    const char* more;  // added to the connection string
    // False turns autocommit off after connecting; true leaves the ODBC default untouched.
    bool autocommit;
    const char* table;    // in the data source's library
    bool journaledTable;  // commented JOURNALED
    bool refused;         // SQL7008 expected
};

// GoogleTest finds this overload by argument type and prints the case's name in reports instead of
// the bytes of the struct.
void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

class Commitment : public ImitationDriver, public ::testing::WithParamInterface<CommitCase> {};

// Each change (and the locking read) of a table either lands as one statement would or fails
// with SQL7008, native -7008, nothing changed.
TEST_P(Commitment, ChangesLandOrFailWithSql7008) {
    const CommitCase& k = GetParam();
    // The library follows from the variable's name and must match the default library of that data
    // source, because the statements under test name the table without a library.
    const std::string lib =
        std::string(k.dsn) == "AS400_TEST_IBMI_JOURNALED_DSN" ? "ibmijrn" : "ibmi";
    const std::string table = lib + "." + k.table;
    Setup({"drop table if exists " + table,
           "create table " + table + " (id integer primary key, name varchar(10))",
           "insert into " + table + " values (1, 'one')"});
    // The table comment is the mark by which a single table counts as journaled. It is set before
    // the driver connects.
    if (k.journaledTable) Setup({"comment on table " + table + " is 'JOURNALED'"});

    Connection c;
    Open(c, k.dsn, k.more);
    if (!k.autocommit) c.SetAutocommit(false);
    // The table name as DB2 stores it. The quoted delete below and the expected error message both
    // need this form.
    const std::string upper = [&] {
        std::string u = k.table;
        for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return u;
    }();
    // The order matters: the delete removes the row the insert added, so an accepted run leaves
    // one row, changed from 1:one to 1:uno. A refused run must leave 1:one. Between them the
    // statements use unquoted and quoted upper-case names.
    const std::vector<std::string> statements = {
        "insert into " + std::string(k.table) + " values (2, 'two')",
        "update " + std::string(k.table) + " set name = 'uno' where id = 1",
        "delete from \"" + upper + "\" where id = 2",
        "select * from " + std::string(k.table) + " where id = 1 for update"};
    for (const auto& sql : statements) {
        // A new handle for each statement; destroying it closes the cursor the locking select
        // leaves open.
        Statement s(c);
        const Outcome o = s.Exec(sql);
        if (k.refused) {
            EXPECT_EQ(o.rc, SQL_ERROR) << sql;
            EXPECT_EQ(o.native, -7008) << sql;
            EXPECT_EQ(o.state, u"HY000") << sql;
            const std::string libUpper = lib == "ibmi" ? "IBMI" : "IBMIJRN";
            // The message names table and library in upper case: for unjrn in ibmi it ends in
            // "SQL7008 - UNJRN in IBMI not valid for operation."
            EXPECT_EQ(Narrow(o.message),
                      "[IBM][System i Access ODBC Driver][DB2 for i5/OS]SQL7008 - " + upper +
                          " in " + libUpper + " not valid for operation.")
                << sql;
        } else {
            EXPECT_TRUE(o.ok()) << sql << ": " << Narrow(o.message);
        }
    }
    // Without this commit the changes would stay pending, and Truth, on its own connection, would
    // still read 1:one.
    if (!k.autocommit && !k.refused) {
        EXPECT_TRUE(c.End(SQL_COMMIT).ok());
    }
    const std::vector<std::u16string> expected =
        k.refused ? std::vector<std::u16string>{u"1:one"} : std::vector<std::u16string>{u"1:uno"};
    EXPECT_EQ(Truth("select id, name from " + table + " order by id"), expected);
}

// SQL7008 is expected just where commitment control applies and neither the table nor its library
// is journaled. Autocommit off brings it in, and so does TRUEAUTOCOMMIT=1 with autocommit on;
// CMT=0 takes it away even with autocommit off. Each case has a table name of its own, so no case
// depends on what another left behind.
const CommitCase kCommitCases[] = {
    {"ManualUnjournaled", "AS400_TEST_IBMI_DSN", "", false, "unjrn", false, true},
    {"ManualJournaledTable", "AS400_TEST_IBMI_DSN", "", false, "jrn", true, false},
    {"ManualJournaledLibrary", "AS400_TEST_IBMI_JOURNALED_DSN", "", false, "inlib", false, false},
    {"AutocommitUnjournaled", "AS400_TEST_IBMI_DSN", "", true, "auto_unjrn", false, false},
    {"AutocommitJournaled", "AS400_TEST_IBMI_DSN", "", true, "auto_jrn", true, false},
    {"TrueAutocommitUnjournaled", "AS400_TEST_IBMI_DSN", ";TRUEAUTOCOMMIT=1", true, "true_unjrn",
     false, true},
    {"CommitModeNoneManual", "AS400_TEST_IBMI_DSN", ";CMT=0", false, "none_unjrn", false, false},
    {"CommitModeCsManual", "AS400_TEST_IBMI_DSN", ";CommitMode=1", false, "cs_unjrn", false, true},
};

// The generator makes each case's name part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ibmi, Commitment, ::testing::ValuesIn(kCommitCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A transaction on a journaled table is one: rolled back, nothing of it stays.
TEST_F(ImitationDriver, RollbackUndoesUnderCommitmentControl) {
    Setup({"drop table if exists ibmi.tx", "create table ibmi.tx (id integer primary key)",
           "comment on table ibmi.tx is 'JOURNALED'"});
    Connection c;
    Open(c);
    c.SetAutocommit(false);
    Statement s(c);
    ASSERT_TRUE(s.Exec("insert into tx values (1)").ok());
    // Zero while the transaction is open shows that the insert, which has just succeeded, was not
    // committed at once. The same count after the rollback shows that it was dropped and not
    // committed late.
    EXPECT_EQ(Truth("select count(*) from ibmi.tx"), std::vector<std::u16string>{u"0"});
    EXPECT_TRUE(c.End(SQL_ROLLBACK).ok());
    EXPECT_EQ(Truth("select count(*) from ibmi.tx"), std::vector<std::u16string>{u"0"});
}

// At CMT=0 autocommit off changes nothing: each statement is committed at once, a rollback
// undoes nothing, and a locking read holds no lock past its statement.
TEST_F(ImitationDriver, CommitModeNoneIgnoresAutocommitOffAndRollback) {
    Setup({"drop table if exists ibmicmt0.none",
           "create table ibmicmt0.none (id integer primary key, n integer)",
           "insert into ibmicmt0.none values (1, 0)"});
    Connection c;
    Open(c, "AS400_TEST_IBMI_CMT0_DSN");
    c.SetAutocommit(false);
    {
        Statement s(c);
        ASSERT_TRUE(s.Exec("insert into none values (2, 0)").ok());
    }
    // Two rows, the one from Setup and the new one, are visible to another connection before any
    // commit was asked for.
    EXPECT_EQ(Truth("select count(*) from ibmicmt0.none"), std::vector<std::u16string>{u"2"});
    // The rollback itself must report success, although the count stays at two afterwards.
    EXPECT_TRUE(c.End(SQL_ROLLBACK).ok());
    EXPECT_EQ(Truth("select count(*) from ibmicmt0.none"), std::vector<std::u16string>{u"2"});
    {
        // The inner scope frees the statement while connection c stays open. A lock tied to an
        // open transaction would therefore still be held when the other client tries its update.
        Statement s(c);
        ASSERT_TRUE(s.Exec("select * from none where id = 1 for update").ok());
        s.Rows();
    }
    // Another client changes the row at once: no lock was left.
    Connection other;
    Open(other, "AS400_TEST_PG_DSN");
    Statement s(other);
    // Bounds the wait, so a lock left behind makes the update fail after two seconds instead of
    // hanging the test.
    ASSERT_TRUE(s.Exec("set lock_timeout to '2s'").ok());
    const Outcome o = s.Exec("update ibmicmt0.none set n = 1 where id = 1");
    EXPECT_TRUE(o.ok()) << Narrow(o.message);
}

// ---- column information ----

struct ColumnInfoCase {
    const char* name;
    const char* dsn;
    // The expected names are UTF-16 so they compare directly with what Attribute returns. An empty
    // string means the driver must answer the call but give no name.
    const char16_t* baseTable;
    const char16_t* baseColumn;
    const char16_t* schema;
    SQLLEN updatable;
};

void PrintTo(const ColumnInfoCase& c, std::ostream* os) { *os << c.name; }

class ColumnInfo : public ImitationDriver, public ::testing::WithParamInterface<ColumnInfoCase> {};

TEST_P(ColumnInfo, BaseNamesOnlyWithExtendedColumnInformation) {
    const ColumnInfoCase& k = GetParam();
    // Each data source has its own library, so the unqualified select below finds the table this
    // case has just created.
    const std::string lib = std::string(k.dsn) == "AS400_TEST_IBMI_EXTCOL_DSN" ? "ibmiext" : "ibmi";
    Setup({"drop table if exists " + lib + ".cols",
           "create table " + lib + ".cols (id integer primary key, name varchar(10))"});
    Connection c;
    Open(c, k.dsn);
    Statement s(c);
    ASSERT_TRUE(s.Exec("select * from cols").ok());
    EXPECT_EQ(s.Attribute(1, SQL_DESC_NAME), u"ID");  // as DB2 stores an unquoted name
    EXPECT_EQ(s.Attribute(2, SQL_DESC_LABEL), u"NAME");
    // The base table and the table name are expected to agree, both filled or both empty. The
    // names at the top of this group, ID and NAME, are expected either way.
    EXPECT_EQ(s.Attribute(2, SQL_DESC_BASE_TABLE_NAME), k.baseTable);
    EXPECT_EQ(s.Attribute(2, SQL_DESC_TABLE_NAME), k.baseTable);
    EXPECT_EQ(s.Attribute(2, SQL_DESC_BASE_COLUMN_NAME), k.baseColumn);
    EXPECT_EQ(s.Attribute(2, SQL_DESC_SCHEMA_NAME), k.schema);
    EXPECT_EQ(s.NumericAttribute(2, SQL_DESC_UPDATABLE), k.updatable);
    SQLWCHAR name[64] = {0};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // Unlike the calls that take sizeof, SQLDescribeColW counts its name buffer in characters,
    // hence 64. The name must match the one the descriptor field gave.
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLDescribeColW(s.Get(), 1, name, 64, &length, &type, &size, &digits, &nullable)));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(name)), u"ID");
}

const ColumnInfoCase kColumnInfoCases[] = {
    {"Default", "AS400_TEST_IBMI_DSN", u"", u"", u"", SQL_ATTR_READWRITE_UNKNOWN},
    // psqlODBC's own answer for the updatable flag.
    {"Extended", "AS400_TEST_IBMI_EXTCOL_DSN", u"COLS", u"NAME", u"IBMIEXT", SQL_ATTR_WRITE},
};

INSTANTIATE_TEST_SUITE_P(Ibmi, ColumnInfo, ::testing::ValuesIn(kColumnInfoCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- names ----

TEST_F(ImitationDriver, ReportsItselfAsIbmI) {
    Connection c;
    Open(c);
    EXPECT_EQ(c.Info(SQL_DBMS_NAME), u"DB2/400 SQL");
    EXPECT_EQ(c.Info(SQL_DRIVER_NAME), u"libcwbodbc.so");
    SQLUSMALLINT identifierCase = 0;
    // This information type is a 16-bit number and not a string, so the Info helper cannot read
    // it.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfoW(c.Get(), SQL_IDENTIFIER_CASE, &identifierCase,
                                          sizeof identifierCase, nullptr)));
    EXPECT_EQ(identifierCase, SQL_IC_UPPER);
}

// Unquoted names and quoted upper-case names find the same table; DB2's dummy table and
// identity function are there; CHAR comparisons pad with blanks.
TEST_F(ImitationDriver, SqlTextFindsNamesAsDb2Does) {
    // Creating the table anew restarts its serial counter, so the insert below gets id 1. Both the
    // identity function and the select by code rely on that.
    Setup({"drop table if exists ibmi.names",
           "create table ibmi.names (id serial primary key, code char(3))"});
    Connection c;
    Open(c);
    Statement s(c);
    ASSERT_TRUE(s.Exec("insert into \"IBMI\".\"NAMES\" (\"CODE\") values ('A')").ok());
    ASSERT_TRUE(s.Exec("select identity_val_local() from sysibm.sysdummy1").ok());
    EXPECT_EQ(s.Rows(), std::vector<std::u16string>{u"1"});
    // Mixed-case unquoted names must all reach the same table and column. The stored 'A' has to
    // equal both 'A  ' and 'A', which it does only if trailing blanks do not count.
    ASSERT_TRUE(s.Exec("select ID from Names where code = 'A  ' and CODE = 'A'").ok());
    EXPECT_EQ(s.Rows(), std::vector<std::u16string>{u"1"});
    ASSERT_TRUE(s.Exec("select * from \"SYSIBM\".\"SYSDUMMY1\"").ok());
    EXPECT_EQ(s.Rows(), std::vector<std::u16string>{u"Y"});
    // A quoted name in lower case is a name of its own; the table was created unquoted.
    EXPECT_EQ(s.Exec("select * from \"names\"").rc, SQL_ERROR);
    ASSERT_TRUE(s.Exec("select 1 as \"low\", 2 as up, 3 as \"Mixed\" from sysibm.sysdummy1").ok());
    // Aliases follow the same rule as names: quoted ones keep their case, and the unquoted up is
    // reported as UP.
    EXPECT_EQ(s.Attribute(1, SQL_DESC_NAME), u"low");
    EXPECT_EQ(s.Attribute(2, SQL_DESC_NAME), u"UP");
    EXPECT_EQ(s.Attribute(3, SQL_DESC_NAME), u"Mixed");
}

struct CatalogCase {
    const char* name;
    // A null pointer means the argument is left out of the call, which differs from passing an
    // empty string.
    const char16_t* catalog;
    const char16_t* schema;
    const char16_t* table;
    bool found;
};

void PrintTo(const CatalogCase& c, std::ostream* os) { *os << c.name; }

class Catalog : public ImitationDriver, public ::testing::WithParamInterface<CatalogCase> {};

// Catalog functions want names as stored (upper case), ignore the catalog, and read `_` as a
// wildcard in patterns.
TEST_P(Catalog, PrimaryKeysAndColumnsByStoredNames) {
    const CatalogCase& k = GetParam();
    Setup({"drop table if exists ibmi.keyed",
           "create table ibmi.keyed (id integer primary key, name varchar(10))"});
    Connection c;
    Open(c);
    // Copies the constant into a string owned by the caller, because ODBC wants a writable
    // pointer. The copy must live until the call returns, so the strings are declared outside the
    // lambda. Null is passed on as null, with a length of 0 at the call.
    auto arg = [](const char16_t* s, std::u16string* keep) {
        if (s == nullptr) return static_cast<SQLWCHAR*>(nullptr);
        *keep = s;
        return W(*keep);
    };
    std::u16string cat, sch, tab;
    {
        Statement s(c);
        // Names that do not match are no error: the call must succeed and give an empty result.
        // SQLPrimaryKeys takes plain names and not patterns, so the wildcard is tried only with
        // SQLColumns below.
        ASSERT_TRUE(s.Check(SQLPrimaryKeysW(s.Get(), arg(k.catalog, &cat), k.catalog ? SQL_NTS : 0,
                                            arg(k.schema, &sch), k.schema ? SQL_NTS : 0,
                                            arg(k.table, &tab), SQL_NTS))
                        .ok());
        // TABLE_SCHEM, TABLE_NAME, COLUMN_NAME as stored.
        std::vector<std::u16string> rows;
        while (SQL_SUCCEEDED(SQLFetch(s.Get()))) {
            std::u16string row;
            // Reads just these three columns by position, so the expected text does not depend on
            // the others, such as the name of the key constraint.
            for (SQLUSMALLINT col : {2, 3, 4}) {
                SQLWCHAR v[64] = {0};
                SQLLEN ind = 0;
                SQLGetData(s.Get(), col, SQL_C_WCHAR, v, sizeof v, &ind);
                row += (col > 2 ? u"." : u"") + std::u16string(reinterpret_cast<char16_t*>(v));
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, k.found ? std::vector<std::u16string>{u"IBMI.KEYED.ID"}
                                : std::vector<std::u16string>{});
    }
    Statement s(c);
    // Replaces the second character: KEYED becomes K_YED, which finds the table only if the
    // underscore stands for any one character. The lower-case k_yed must still find nothing.
    std::u16string pattern = std::u16string(k.table).replace(1, 1, u"_");
    ASSERT_TRUE(s.Check(SQLColumnsW(s.Get(), arg(k.catalog, &cat), k.catalog ? SQL_NTS : 0,
                                    arg(k.schema, &sch), k.schema ? SQL_NTS : 0, W(pattern),
                                    SQL_NTS, nullptr, 0))
                    .ok());
    // One row for each column of the table, id and name.
    EXPECT_EQ(s.Rows().size(), k.found ? 2u : 0u);
}

const CatalogCase kCatalogCases[] = {
    {"StoredCase", nullptr, u"IBMI", u"KEYED", true},
    {"CatalogIgnored", u"NOSUCHRDB", u"IBMI", u"KEYED", true},
    {"LowerCaseTable", nullptr, u"IBMI", u"keyed", false},
    {"LowerCaseLibrary", nullptr, u"ibmi", u"KEYED", false},
};

INSTANTIATE_TEST_SUITE_P(Ibmi, Catalog, ::testing::ValuesIn(kCatalogCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- connecting ----

// The host test's default template, with a login whose password holds what connection strings
// brace and a character outside ASCII: the wide entry point hands it over intact; the same
// password less its last character is refused, so nothing was cut or changed on the way.
TEST_F(ImitationDriver, PasswordOutsideAsciiArrivesIntactThroughTheWideCall) {
    auto text = [](const std::string& password) {
        std::string pwd = "{";
        for (char ch : password) pwd += ch == '}' ? std::string("}}") : std::string(1, ch);
        return U16("DRIVER={IBM i Access ODBC Driver};SYSTEM=" + Env("AS400_TEST_IBMI_HOST") +
                   ";UID={" + Env("AS400_TEST_PG_EQ_USER") + "};PWD=" + pwd + "};NAM=0");
    };
    const std::string password = Env("AS400_TEST_PG_EQ_PASSWORD");
    // Also guards the next line, since back() must not be called on an empty string.
    ASSERT_GT(U16(password).size(), 0u);
    ASSERT_GE(static_cast<unsigned char>(password.back()), 0x80);  // ends outside ASCII
    {
        Connection c;
        const Outcome o = c.Open(text(password));
        ASSERT_TRUE(o.ok()) << Narrow(o.message);
        Statement s(c);
        ASSERT_TRUE(s.Exec("select current_user from sysibm.sysdummy1").ok());
        // The session's own user name proves that the login went through as this user and not as a
        // default one.
        EXPECT_EQ(s.Rows(), std::vector<std::u16string>{U16(Env("AS400_TEST_PG_EQ_USER"))});
    }
    // Three bytes is the UTF-8 length of characters from U+0800 to U+FFFF. The test password has
    // to end in one of these, so that the cut leaves whole characters.
    const std::string cutUtf8 =
        password.substr(0, password.size() - 3);  // the last character's bytes
    Connection refused;
    const Outcome o = refused.Open(text(cutUtf8));
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.state, u"08001") << Narrow(o.message);  // psqlODBC: the login was refused
}

// The host test's default template reaches the driver by IBM's name where no provider file is.
TEST_F(ImitationDriver, DefaultTemplateReachesItWithoutDataSource) {
    const std::string dir = Env("AS400_TEST_IBMI_HOST_ODBCSYSINI");
    ASSERT_FALSE(dir.empty());
    Connection c;
    // No DSN is given: the driver manager finds the driver by the name in braces, and the host
    // comes from SYSTEM.
    const Outcome o =
        c.Open(U16("DRIVER={IBM i Access ODBC Driver};SYSTEM=" + Env("AS400_TEST_IBMI_HOST") +
                   ";UID=" + Env("AS400_TEST_PG_USER") + ";PWD=") +
               Braced(Env("AS400_TEST_PG_PASSWORD")) + u";NAM=0");
    ASSERT_TRUE(o.ok()) << Narrow(o.message);
    EXPECT_EQ(c.Info(SQL_DBMS_NAME), u"DB2/400 SQL");
}

// Its own errors: IBM's message form with SQLSTATE and native code.
TEST_F(ImitationDriver, ReadOnlyConnectionRefusesWrites) {
    Setup({"drop table if exists ibmi.ro", "create table ibmi.ro (id integer)"});
    Connection c;
    Open(c, "AS400_TEST_IBMI_DSN", ";CONNTYPE=2");
    Statement s(c);
    EXPECT_TRUE(s.Exec("select * from ro").ok());
    // Closes the cursor of the select, so that the insert on the same handle is refused for being
    // a write and not for an open cursor.
    s.Rows();
    const Outcome o = s.Exec("insert into ro values (1)");
    EXPECT_EQ(o.rc, SQL_ERROR);
    EXPECT_EQ(o.native, -30010);
    EXPECT_EQ(o.state, u"HY000");
    // rfind with position 0 returns 0 only if the message begins with this prefix.
    EXPECT_EQ(Narrow(o.message).rfind("[IBM][System i Access ODBC Driver]", 0), 0u);
    EXPECT_EQ(Truth("select count(*) from ibmi.ro"), std::vector<std::u16string>{u"0"});
}

TEST_F(ImitationDriver, RefusesSystemNaming) {
    Connection c;
    const Outcome o = c.Open(Text("AS400_TEST_IBMI_DSN", ";NAM=1"));
    EXPECT_EQ(o.rc, SQL_ERROR);
    // HYC00 is the ODBC state for an optional feature that is not implemented; here it comes from
    // the connect itself, before any statement.
    EXPECT_EQ(o.state, u"HYC00");
    EXPECT_EQ(Narrow(o.message).rfind("[IBM][System i Access ODBC Driver]", 0), 0u);
}

// ---- the query time-out ----

// A statement waiting for another session's row lock outlasts its query time-out; only
// SQLCancel ends it.
TEST_F(ImitationDriver, QueryTimeoutDoesNotBoundLockWaitButCancelEndsIt) {
    Setup({"drop table if exists ibmi.locked",
           "create table ibmi.locked (id integer primary key, n integer)",
           "insert into ibmi.locked values (1, 0)"});
    Connection holder;
    Open(holder, "AS400_TEST_PG_DSN");
    // With autocommit off the update below keeps its row lock until the End call near the close of
    // the test.
    holder.SetAutocommit(false);
    Statement lock(holder);
    ASSERT_TRUE(lock.Exec("update ibmi.locked set n = 1 where id = 1").ok());

    Connection c;
    Open(c);
    Statement s(c);
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetStmtAttrW(s.Get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0)));
    // Reads the value back to show that the driver accepted the time-out; without this, the long
    // wait below would prove nothing.
    SQLULEN timeout = 0;
    SQLGetStmtAttrW(s.Get(), SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr);
    EXPECT_EQ(timeout, 1u);
    // The update blocks its caller, so it runs on another thread. It uses s and c by reference,
    // and this thread makes no call on them but SQLCancel until the result is in.
    auto waiting = std::async(std::launch::async,
                              [&] { return s.Exec("update locked set n = 2 where id = 1"); });
    // Still waiting after three seconds, well past the time-out of one second.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(3)), std::future_status::timeout);
    // SQLCancel may be called from another thread while a statement is running on the same handle.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLCancel(s.Get())));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Outcome o = waiting.get();
    EXPECT_EQ(o.rc, SQL_ERROR);
    // Releases the lock and undoes the holder's n = 1. The value 0 read next shows that the
    // cancelled update to 2 did not land either.
    holder.End(SQL_ROLLBACK);
    EXPECT_EQ(Truth("select n from ibmi.locked"), std::vector<std::u16string>{u"0"});
}

}  // namespace
