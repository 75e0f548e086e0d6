// A test ODBC driver that behaves as IBM documents its IBM i Access ODBC Driver, in front of
// psqlODBC's Unicode driver on the test PostgreSQL server. It forwards every call to
// psqlodbcw.so (loaded with dlopen, called through its own handles, which ours wrap) and changes
// exactly the ways below, each under IBM's keyword with IBM's default.
//
// IBM's pages each way comes from:
//  [K] IBM i Access ODBC "Connection string keywords" (General, Server, Performance properties).
//  [C] "IBM i Access ODBC: Commit Mode Data Source Setting, Isolation Level, and Autocommit" and
//      "Isolation level considerations" (TRUEAUTOCOMMIT).
//  [R] "Table Is Read-Only: ODBC Application Requirements for Updating OS/400 or i5/OS Tables".
//  [M] The message description of SQL7008 ("&1 in &2 not valid for operation", reason code 3:
//      the file is not journaled) and "IBM i Access ODBC error messages" (the message form).
//
// Keywords, from the connection string or else from the data source's odbc.ini entry ([K]):
//   SYSTEM/System (host), UID/UserID, PWD/Password, NAM/Naming (0 = SQL naming, the default;
//   system naming is refused), CMT/CommitMode (0 *NONE, 1 *CS, 2 *CHG the default, 3 *ALL,
//   4 *RR), TRUEAUTOCOMMIT/TrueAutoCommit (0), EXTCOLINFO/ExtendedColInfo (0),
//   DBQ/DefaultLibraries (the first library is the default schema; a leading comma means none),
//   CONNTYPE/ConnectionType (0 read/write, 1 read/call, 2 read-only). Not IBM's: TestRecordWait
//   (milliseconds), for a test's client that must give up soon on a locked row.
// Where it forwards: the driver's own odbcinst.ini section ("IBM i Access ODBC Driver") names
// psqlODBC (ForwardDriver), the server's port (ForwardPort) and database (ForwardDatabase); the
// host is SYSTEM. scripts/testdb.sh writes that section.
//
// The ways:
//  - Commitment control [C][R][M]: with autocommit off (or TRUEAUTOCOMMIT=1) and a commit mode
//    other than *NONE, INSERT, UPDATE, DELETE and SELECT ... FOR UPDATE of a table that is not
//    journaled fail with native error -7008 and the SQL7008 message. The SQLSTATE the driver
//    maps SQL7008 to is not documented (with DB2SQLSTATES=0, its default, the driver returns
//    ODBC-defined states); this one gives HY000, so that only the native code tells. A table is
//    journaled when its comment, or its schema's comment, begins with "JOURNALED" (IBM i
//    journals a file by STRJRNPF, and every table created in an SQL schema, which has a
//    QSQJRN journal). With autocommit on and TRUEAUTOCOMMIT=0 every statement runs under *NONE
//    and is committed at once. At CMT=0, turning autocommit off has no effect and SQLEndTran
//    does nothing. An isolation level the application sets overrides the commit mode [C].
//  - EXTCOLINFO=0 [K][R]: SQLColAttribute gives empty base table, base column, table, schema and
//    catalog names and SQL_ATTR_READWRITE_UNKNOWN for SQL_DESC_UPDATABLE.
//  - Names [K]: SQL_DBMS_NAME "DB2/400 SQL", SQL_DRIVER_NAME "libcwbodbc.so", SQL_IDENTIFIER_CASE
//    SQL_IC_UPPER. DB2 stores an unquoted name in upper case, PostgreSQL in lower case; the
//    tables are created unquoted as on any PostgreSQL and the names are mapped at this driver's
//    edge (PostgresName, ShowAsStored): an unquoted name needs nothing (each database folds it
//    its own way); a quoted name without lower-case letters is sent in lower case ("EDIT" finds
//    edit, as on DB2); a quoted name in lower case only is sent with a private mark after it, so
//    that "edit" finds no table created unquoted, as on DB2; PostgreSQL's names are shown back
//    the other way (result column names, column attributes, the name columns of catalog results
//    read with SQLGetData). Catalog functions take names as stored, mapped the same way (a name
//    in lower case finds only what was created quoted so), ignore the catalog argument, and read
//    `_` and `%` as wildcards where psqlODBC's patterns do.
//  - The query time-out [K]: SQL_ATTR_QUERY_TIMEOUT is kept and reported but not forwarded, as
//    IBM's driver enforces it only against the query governor's estimate; a statement waiting
//    for a lock waits for the record wait (PostgreSQL's lock_timeout, 60 s as an SQL table's
//    WAITRCD). SQLCancel is forwarded and ends the wait.
//  - A Unicode driver: only the wide entry points are exported, so unixODBC hands connection
//    strings and SQL text to it in UTF-16 (a narrow SQLDriverConnect reaches it byte by byte).
//  - CONNTYPE [K]: statements other than SELECT (and CALL at 1) fail with the driver's error.
//  - CHAR comparisons pad with blanks: PostgreSQL's char(n) already does.
//  - Its own errors read "[IBM][System i Access ODBC Driver]..." with a native code and an
//    SQLSTATE [M]; what psqlODBC reports is passed on as psqlODBC words it.
// Not imitated: system naming (NAM=1), *USRLIBL, the library list beyond the default library,
// dollar-quoted strings in SQL text, catalog results read through bound columns.

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/Cp950.h"

namespace {

constexpr char kSection[] = "IBM i Access ODBC Driver";
constexpr char16_t kDriverPrefix[] = u"[IBM][System i Access ODBC Driver]";
constexpr char16_t kDb2Prefix[] = u"[IBM][System i Access ODBC Driver][DB2 for i5/OS]";

// ---- psqlODBC, loaded once ----

// clang-format off
#define PG_FUNCTIONS(X) \
    X(SQLAllocHandle) X(SQLFreeHandle) X(SQLFreeStmt) X(SQLSetEnvAttr) X(SQLGetEnvAttr) \
    X(SQLDriverConnectW) X(SQLDisconnect) X(SQLSetConnectAttrW) X(SQLGetConnectAttrW) \
    X(SQLGetInfoW) X(SQLEndTran) X(SQLSetStmtAttrW) X(SQLGetStmtAttrW) X(SQLExecDirectW) \
    X(SQLPrepareW) X(SQLExecute) X(SQLBindParameter) X(SQLNumParams) X(SQLDescribeParam) \
    X(SQLNumResultCols) X(SQLDescribeColW) X(SQLColAttributeW) X(SQLBindCol) X(SQLFetch) \
    X(SQLFetchScroll) X(SQLGetData) X(SQLSetPos) X(SQLMoreResults) X(SQLRowCount) \
    X(SQLCloseCursor) X(SQLCancel) X(SQLGetDiagRecW) X(SQLGetDiagFieldW) X(SQLTablesW) \
    X(SQLColumnsW) X(SQLPrimaryKeysW) X(SQLStatisticsW) X(SQLSpecialColumnsW) \
    X(SQLGetTypeInfoW) X(SQLParamData) X(SQLPutData) X(SQLGetDescFieldW) X(SQLSetDescFieldW) \
    X(SQLGetDescRecW) X(SQLCopyDesc) X(SQLNativeSqlW)
// clang-format on

struct Pg {
#define DECLARE(name) decltype(&::name) name = nullptr;
    PG_FUNCTIONS(DECLARE)
#undef DECLARE
};

std::string Profile(const std::string& section, const char* key, const char* file) {
    char buffer[1024] = "";
    SQLGetPrivateProfileString(section.c_str(), key, "", buffer, sizeof buffer, file);
    return buffer;
}

const Pg* LoadPg() {
    static Pg pg;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = Profile(kSection, "ForwardDriver", "ODBCINST.INI");
        void* lib = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return;
        loaded = true;
#define LOAD(name)                                                    \
    pg.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    loaded = loaded && pg.name != nullptr;
        PG_FUNCTIONS(LOAD)
#undef LOAD
    });
    return loaded ? &pg : nullptr;
}

// ---- text ----

std::u16string FromWide(const SQLWCHAR* s, SQLINTEGER length) {
    if (s == nullptr) return {};
    const char16_t* p = reinterpret_cast<const char16_t*>(s);
    return length == SQL_NTS ? std::u16string(p) : std::u16string(p, static_cast<size_t>(length));
}

SQLWCHAR* ToWide(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

std::u16string FromUtf8(const std::string& s) { return text::Utf8ToUtf16(s); }

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

bool HasLower(const std::u16string& s) {
    for (char16_t c : s)
        if (c >= u'a' && c <= u'z') return true;
    return false;
}
bool HasUpper(const std::u16string& s) {
    for (char16_t c : s)
        if (c >= u'A' && c <= u'Z') return true;
    return false;
}
template <class Char>
void AsciiCase(Char* s, size_t n, bool upper) {
    for (size_t i = 0; i < n; ++i) {
        if (upper && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<Char>(s[i] - 'a' + 'A');
        if (!upper && s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<Char>(s[i] - 'A' + 'a');
    }
}
std::u16string Upper(std::u16string s) {
    AsciiCase(s.data(), s.size(), true);
    return s;
}

// Names between the two ways of storing them. DB2's name without lower-case letters is
// PostgreSQL's in lower case (what either stores for an unquoted name); DB2's name in lower
// case only (created quoted) is PostgreSQL's with this mark after it; a mixed-case one is the
// same in both.
constexpr char16_t kQuotedLower = u'\uE000';
constexpr char kQuotedLowerUtf8[] = "\xEE\x80\x80";

std::u16string PostgresName(std::u16string s) {
    if (!HasLower(s))
        AsciiCase(s.data(), s.size(), false);
    else if (!HasUpper(s))
        s += kQuotedLower;
    return s;
}

// PostgreSQL's name in s[0..n) as DB2 stores it, in place; returns how many units it lost.
template <class Char>
size_t ShowAsStored(Char* s, size_t n) {
    const std::basic_string_view<Char> mark =
        sizeof(Char) == 1
            ? std::basic_string_view<Char>(reinterpret_cast<const Char*>(kQuotedLowerUtf8), 3)
            : std::basic_string_view<Char>(reinterpret_cast<const Char*>(&kQuotedLower), 1);
    if (n >= mark.size() &&
        std::basic_string_view<Char>(s + n - mark.size(), mark.size()) == mark) {
        s[n - mark.size()] = 0;
        return mark.size();
    }
    for (size_t i = 0; i < n; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') return 0;  // mixed case: as it is
    AsciiCase(s, n, true);
    return 0;
}

// The same for a NUL-terminated wide name; returns how many bytes it lost.
SQLSMALLINT ShowWideAsStored(SQLPOINTER name) {
    auto* s = static_cast<char16_t*>(name);
    return static_cast<SQLSMALLINT>(ShowAsStored(s, std::char_traits<char16_t>::length(s)) *
                                    sizeof(char16_t));
}

std::u16string Shown(std::u16string s) {
    s.resize(s.size() - ShowAsStored(s.data(), s.size()));
    return s;
}

bool EqualsNoCase(const std::u16string& a, const char* b) { return Upper(a) == Upper(Ascii(b)); }

// ---- SQL text: tokens, the case of quoted names, what a statement changes ----

struct Token {
    enum Kind { Word, Quoted, String, Other } kind;
    size_t begin, end;  // [begin, end) in the text, quotes included
};

bool IsWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c == u'@' || c >= 0x80;
}

std::vector<Token> Tokens(const std::u16string& s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    auto quoted = [&](size_t start, char16_t q, bool backslash) {
        size_t j = start + 1;
        while (j < n) {
            if (backslash && s[j] == u'\\') {
                j += 2;
            } else if (s[j] == q) {
                if (j + 1 < n && s[j + 1] == q)
                    j += 2;
                else
                    return j + 1;
            } else {
                ++j;
            }
        }
        return n;
    };
    while (i < n) {
        char16_t c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            size_t e = s.find(u"*/", i + 2);
            i = e == std::u16string::npos ? n : e + 2;
        } else if (c == u'\'') {
            size_t e = quoted(i, u'\'', false);
            out.push_back({Token::String, i, e});
            i = e;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && s[i + 1] == u'\'' &&
                   (i == 0 || !IsWordChar(s[i - 1]))) {
            size_t e = quoted(i + 1, u'\'', true);
            out.push_back({Token::String, i, e});
            i = e;
        } else if (c == u'"') {
            size_t e = quoted(i, u'"', false);
            out.push_back({Token::Quoted, i, e});
            i = e;
        } else if (IsWordChar(c)) {
            size_t e = i;
            while (e < n && IsWordChar(s[e])) ++e;
            out.push_back({Token::Word, i, e});
            i = e;
        } else {
            out.push_back({Token::Other, i, i + 1});
            ++i;
        }
    }
    return out;
}

// The text with every quoted name as PostgreSQL stores it.
std::u16string ToPostgresText(const std::u16string& s) {
    std::u16string out;
    size_t done = 0;
    for (const Token& t : Tokens(s)) {
        if (t.kind != Token::Quoted || t.end - t.begin < 2 || s[t.end - 1] != u'"') continue;
        out += s.substr(done, t.begin - done);
        out += u'"' + PostgresName(s.substr(t.begin + 1, t.end - t.begin - 2)) + u'"';
        done = t.end;
    }
    return out + s.substr(done);
}

struct StatementKind {
    std::u16string first;  // the first keyword, upper case
    bool changes = false;  // INSERT, UPDATE, DELETE, MERGE or SELECT ... FOR UPDATE
    std::u16string table;  // the table it changes or locks, as written (PostgreSQL's text)
};

StatementKind Classify(const std::u16string& s) {
    const std::vector<Token> t = Tokens(s);
    auto word = [&](size_t i) {
        return i < t.size() && t[i].kind == Token::Word
                   ? Upper(s.substr(t[i].begin, t[i].end - t[i].begin))
                   : std::u16string();
    };
    auto nameAt = [&](size_t i) {
        size_t begin = i, end = i;
        while (end < t.size() && (t[end].kind == Token::Word || t[end].kind == Token::Quoted)) {
            ++end;
            if (end < t.size() && t[end].kind == Token::Other && s[t[end].begin] == u'.')
                ++end;
            else
                break;
        }
        return end > begin ? s.substr(t[begin].begin, t[end - 1].end - t[begin].begin)
                           : std::u16string();
    };
    StatementKind k;
    size_t i = 0;
    while (i < t.size() && t[i].kind == Token::Other && s[t[i].begin] == u'(') ++i;
    k.first = word(i);
    if (k.first == u"INSERT" || k.first == u"MERGE") {
        k.changes = true;
        k.table = nameAt(word(i + 1) == u"INTO" ? i + 2 : i + 1);
    } else if (k.first == u"UPDATE") {
        k.changes = true;
        k.table = nameAt(i + 1);
    } else if (k.first == u"DELETE") {
        k.changes = true;
        k.table = nameAt(word(i + 1) == u"FROM" ? i + 2 : i + 1);
    } else if (k.first == u"SELECT" || k.first == u"WITH") {
        size_t from = 0;
        for (size_t j = i; j < t.size(); ++j) {
            if (from == 0 && word(j) == u"FROM") from = j + 1;
            if (word(j) == u"FOR" && word(j + 1) == u"UPDATE") k.changes = true;
        }
        if (k.changes && from != 0) k.table = nameAt(from);
    }
    return k;
}

// ---- handles ----

struct Diagnostic {
    std::u16string state;
    SQLINTEGER native;
    std::u16string message;
};

struct Handle {
    std::vector<Diagnostic> own;  // this driver's diagnostics of the last call; else psqlODBC's
    SQLRETURN Fail(const char16_t* state, SQLINTEGER native, std::u16string message) {
        own.push_back({state, native, std::move(message)});
        return SQL_ERROR;
    }
};

struct Env : Handle {
    SQLHENV pg = SQL_NULL_HENV;
};

struct Options {
    std::u16string system, uid, pwd;
    int naming = 0, commitMode = 2, connType = 0;
    bool trueAutocommit = false, extColInfo = false;
    std::u16string libraries;
    std::u16string recordWait = u"60s";  // PostgreSQL's lock_timeout
};

struct Dbc : Handle {
    Env* env = nullptr;
    SQLHDBC pg = SQL_NULL_HDBC;
    Options options;
    bool autocommit = true;  // as the application set it
};

struct Stmt : Handle {
    Dbc* dbc = nullptr;
    SQLHSTMT pg = SQL_NULL_HSTMT;
    SQLULEN queryTimeout = 0;
    std::u16string prepared;              // PostgreSQL's text of the prepared statement
    bool catalog = false;                 // the result is a catalog function's
    std::vector<signed char> nameColumn;  // per column of a catalog result: -1 unknown, 0, 1
};

const Pg* pg() { return LoadPg(); }

Handle* AsHandle(SQLSMALLINT type, SQLHANDLE h) {
    switch (type) {
        case SQL_HANDLE_ENV:
            return static_cast<Env*>(h);
        case SQL_HANDLE_DBC:
            return static_cast<Dbc*>(h);
        case SQL_HANDLE_STMT:
            return static_cast<Stmt*>(h);
        default:
            return nullptr;  // descriptors are psqlODBC's own
    }
}
SQLHANDLE PgHandle(SQLSMALLINT type, SQLHANDLE h) {
    switch (type) {
        case SQL_HANDLE_ENV:
            return static_cast<Env*>(h)->pg;
        case SQL_HANDLE_DBC:
            return static_cast<Dbc*>(h)->pg;
        case SQL_HANDLE_STMT:
            return static_cast<Stmt*>(h)->pg;
        default:
            return h;
    }
}

Dbc* D(SQLHDBC h) {
    Dbc* d = static_cast<Dbc*>(h);
    d->own.clear();
    return d;
}
Stmt* S(SQLHSTMT h) {
    Stmt* s = static_cast<Stmt*>(h);
    s->own.clear();
    return s;
}

// ---- connecting ----

// keyword=value pairs; a value may be braced, with "}}" for "}".
std::vector<std::pair<std::u16string, std::u16string>> ParseConnectionString(
    const std::u16string& s) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = s.find(u'=', i);
        if (eq == std::u16string::npos) break;
        std::u16string key = s.substr(i, eq - i);
        while (!key.empty() && key.front() == u' ') key.erase(0, 1);
        while (!key.empty() && key.back() == u' ') key.pop_back();
        std::u16string value;
        i = eq + 1;
        if (i < s.size() && s[i] == u'{') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == u'}') {
                    if (i + 1 < s.size() && s[i + 1] == u'}') {
                        value += u'}';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    value += s[i];
                }
            }
            size_t semi = s.find(u';', i);
            i = semi == std::u16string::npos ? s.size() : semi + 1;
        } else {
            size_t semi = s.find(u';', i);
            value = s.substr(i, semi == std::u16string::npos ? std::u16string::npos : semi - i);
            i = semi == std::u16string::npos ? s.size() : semi + 1;
        }
        out.emplace_back(key, value);
    }
    return out;
}

// A value for a connection string: braced where it holds what the grammar reads.
std::u16string Braced(const std::u16string& v) {
    if (v.find_first_of(u";{}") == std::u16string::npos &&
        (v.empty() || (v.front() != u' ' && v.back() != u' ')))
        return v;
    std::u16string out = u"{";
    for (char16_t c : v) out += c == u'}' ? std::u16string(u"}}") : std::u16string(1, c);
    return out + u"}";
}

// Each setting under its connection-string keyword and its odbc.ini keyword [K].
struct Keyword {
    const char* shortName;
    const char* iniName;
};
constexpr Keyword kSystem{"SYSTEM", "System"}, kUid{"UID", "UserID"}, kPwd{"PWD", "Password"},
    kNaming{"NAM", "Naming"}, kCommit{"CMT", "CommitMode"},
    kTrueAutocommit{"TRUEAUTOCOMMIT", "TrueAutoCommit"},
    kExtColInfo{"EXTCOLINFO", "ExtendedColInfo"}, kLibraries{"DBQ", "DefaultLibraries"},
    kConnType{"CONNTYPE", "ConnectionType"},
    // Not IBM's: on IBM i the record wait is the file's (WAITRCD, 60 s for an SQL table). The
    // tests' other client that must give up soon on a locked row sets it, in milliseconds.
    kRecordWait{"TestRecordWait", "TestRecordWait"};

SQLRETURN ReadOptions(Dbc* d, const std::u16string& text, Options* o) {
    const auto pairs = ParseConnectionString(text);
    std::string dsn;
    for (const auto& [k, v] : pairs)
        if (EqualsNoCase(k, "DSN"))
            for (char16_t c : v) dsn += static_cast<char>(c);
    auto get = [&](const Keyword& kw, std::u16string* out) {
        for (const auto& [k, v] : pairs)
            if (EqualsNoCase(k, kw.shortName) || EqualsNoCase(k, kw.iniName)) {
                *out = v;
                return true;
            }
        if (dsn.empty()) return false;
        std::string v = Profile(dsn, kw.iniName, "odbc.ini");
        if (v.empty()) v = Profile(dsn, kw.shortName, "odbc.ini");
        if (v.empty()) return false;
        *out = FromUtf8(v);
        return true;
    };
    auto number = [&](const Keyword& kw, int low, int high, int* out) {
        std::u16string v;
        if (!get(kw, &v)) return true;
        if (v.size() != 1 || v[0] < u'0' + low || v[0] > u'0' + high) return false;
        *out = v[0] - u'0';
        return true;
    };
    get(kSystem, &o->system);
    get(kUid, &o->uid);
    get(kPwd, &o->pwd);
    get(kLibraries, &o->libraries);
    std::u16string wait;
    const bool waitValid =
        !get(kRecordWait, &wait) ||
        (!wait.empty() && wait.find_first_not_of(u"0123456789") == std::u16string::npos);
    if (!wait.empty()) o->recordWait = wait;
    int trueAutocommit = 0, extColInfo = 0;
    if (!number(kNaming, 0, 1, &o->naming) || !number(kCommit, 0, 4, &o->commitMode) ||
        !number(kTrueAutocommit, 0, 1, &trueAutocommit) ||
        !number(kExtColInfo, 0, 1, &extColInfo) || !number(kConnType, 0, 2, &o->connType) ||
        !waitValid)
        return d->Fail(u"HY024", -30001,
                       std::u16string(kDriverPrefix) + u"Invalid connection string attribute.");
    o->trueAutocommit = trueAutocommit == 1;
    o->extColInfo = extColInfo == 1;
    if (o->naming != 0)
        return d->Fail(u"HYC00", -30002,
                       std::u16string(kDriverPrefix) + u"System naming (NAM=1) is not imitated.");
    if (o->system.empty())
        return d->Fail(u"08001", -30003,
                       std::u16string(kDriverPrefix) + u"No system name was specified.");
    return SQL_SUCCESS;
}

// The default schema: the first library of DBQ, else the user profile's name [K].
std::u16string DefaultSchema(const Options& o) {
    std::u16string libs = o.libraries;
    if (!libs.empty() && libs[0] == u',') return {};
    size_t end = libs.find_first_of(u", ");
    std::u16string first = libs.empty() ? o.uid : libs.substr(0, end);
    return PostgresName(Upper(first));
}

SQLRETURN ExecPg(SQLHDBC pgDbc, std::u16string sql) {
    SQLHSTMT st;
    SQLRETURN rc = pg()->SQLAllocHandle(SQL_HANDLE_STMT, pgDbc, &st);
    if (!SQL_SUCCEEDED(rc)) return rc;
    rc = pg()->SQLExecDirectW(st, ToWide(sql), SQL_NTS);
    pg()->SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rc;
}

std::u16string QuoteName(const std::u16string& name) {
    std::u16string out = u"\"";
    for (char16_t c : name) out += c == u'"' ? std::u16string(u"\"\"") : std::u16string(1, c);
    return out + u"\"";
}

const char16_t* IsolationOf(int commitMode) {
    switch (commitMode) {
        case 3:
            return u"repeatable read";
        case 4:
            return u"serializable";
        default:
            return u"read committed";  // *CHG reads uncommitted, which PostgreSQL has not
    }
}

// psqlODBC's autocommit: off only where the application turned it off under commitment
// control; at *NONE every statement commits at once [C].
SQLRETURN SyncAutocommit(Dbc* d) {
    const bool on = d->autocommit || d->options.commitMode == 0;
    return pg()->SQLSetConnectAttrW(
        d->pg, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
}

SQLRETURN Connect(Dbc* d, const std::u16string& text) {
    Options o;
    if (SQLRETURN rc = ReadOptions(d, text, &o); rc != SQL_SUCCESS) return rc;
    const std::string port = Profile(kSection, "ForwardPort", "ODBCINST.INI");
    const std::string database = Profile(kSection, "ForwardDatabase", "ODBCINST.INI");
    std::u16string forward = u"Servername=" + Braced(o.system) + u";Port=" + FromUtf8(port) +
                             u";Database=" + Braced(FromUtf8(database)) + u";UID=" + Braced(o.uid) +
                             u";PWD=" + Braced(o.pwd) + u";BoolsAsChar=0";
    SQLRETURN rc = pg()->SQLDriverConnectW(d->pg, nullptr, ToWide(forward), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) return rc;
    d->options = o;
    // The server job: its default schema, the record wait, the isolation of its commit mode.
    std::vector<std::u16string> setup = {
        u"set search_path to " + QuoteName(DefaultSchema(o)),
        u"set lock_timeout to '" + o.recordWait + u"'",
        u"set session characteristics as transaction isolation level " +
            std::u16string(IsolationOf(o.commitMode)) + (o.connType == 2 ? u", read only" : u"")};
    for (auto& sql : setup) {
        SQLRETURN r = ExecPg(d->pg, sql);
        if (!SQL_SUCCEEDED(r)) {
            pg()->SQLDisconnect(d->pg);
            return d->Fail(u"08004", -30004,
                           std::u16string(kDriverPrefix) + u"The server job could not be set up.");
        }
    }
    SyncAutocommit(d);
    return rc;
}

SQLRETURN CopyOut(const std::u16string& s, SQLWCHAR* out, SQLSMALLINT capacity,
                  SQLSMALLINT* length) {
    if (length != nullptr) *length = static_cast<SQLSMALLINT>(s.size());
    if (out != nullptr && capacity > 0) {
        size_t n = std::min(s.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(out, s.data(), n * sizeof(SQLWCHAR));
        out[n] = 0;
        if (n < s.size()) return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// The same where capacity and length count bytes (SQLGetInfo, SQLGetDiagField).
SQLRETURN CopyOutBytes(const std::u16string& s, SQLPOINTER out, SQLSMALLINT capacity,
                       SQLSMALLINT* length) {
    SQLSMALLINT units = 0;
    SQLRETURN rc = CopyOut(s, static_cast<SQLWCHAR*>(out),
                           static_cast<SQLSMALLINT>(capacity / sizeof(SQLWCHAR)), &units);
    if (length != nullptr) *length = static_cast<SQLSMALLINT>(units * sizeof(SQLWCHAR));
    return rc;
}

// ---- statements ----

// Whether the statement may run on this connection now; SQL7008 and CONNTYPE [K][C][R][M].
SQLRETURN Admit(Stmt* s, const std::u16string& sql) {
    const Options& o = s->dbc->options;
    const StatementKind k = Classify(sql);
    const bool reads = k.first == u"SELECT" || k.first == u"WITH" || k.first == u"VALUES";
    if (o.connType != 0 && !reads && !(o.connType == 1 && k.first == u"CALL"))
        return s->Fail(u"HY000", -30010,
                       std::u16string(kDriverPrefix) +
                           u"Statement violates the access mode of the connection (CONNTYPE).");
    const bool underCommitment = o.commitMode != 0 && (!s->dbc->autocommit || o.trueAutocommit);
    if (!underCommitment || !k.changes || k.table.empty()) return SQL_SUCCESS;

    std::u16string literal;
    for (char16_t c : k.table) literal += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
    std::u16string query =
        u"select n.nspname, c.relname, case when coalesce(obj_description(c.oid, 'pg_class'), '')"
        u" ilike 'journaled%' or coalesce(obj_description(n.oid, 'pg_namespace'), '') ilike"
        u" 'journaled%' then 1 else 0 end from pg_class c join pg_namespace n on n.oid ="
        u" c.relnamespace where c.oid = to_regclass('" +
        literal + u"')";
    SQLHSTMT st;
    if (!SQL_SUCCEEDED(pg()->SQLAllocHandle(SQL_HANDLE_STMT, s->dbc->pg, &st))) return SQL_SUCCESS;
    SQLWCHAR schema[256] = {0}, table[256] = {0};
    SQLINTEGER journaled = 1;
    SQLLEN ind;
    if (SQL_SUCCEEDED(pg()->SQLExecDirectW(st, ToWide(query), SQL_NTS)) &&
        pg()->SQLFetch(st) == SQL_SUCCESS) {
        pg()->SQLGetData(st, 1, SQL_C_WCHAR, schema, sizeof schema, &ind);
        pg()->SQLGetData(st, 2, SQL_C_WCHAR, table, sizeof table, &ind);
        pg()->SQLGetData(st, 3, SQL_C_SLONG, &journaled, 0, &ind);
    }
    pg()->SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (journaled != 0) return SQL_SUCCESS;  // journaled, or not a table PostgreSQL knows
    std::u16string lib = FromWide(schema, SQL_NTS), file = FromWide(table, SQL_NTS);
    lib = Shown(lib);
    file = Shown(file);
    return s->Fail(u"HY000", -7008,
                   std::u16string(kDb2Prefix) + u"SQL7008 - " + file + u" in " + lib +
                       u" not valid for operation.");
}

void NewResult(Stmt* s, bool catalog) {
    s->catalog = catalog;
    s->nameColumn.clear();
}

// Whether column col of a catalog result holds a name (TABLE_SCHEM, COLUMN_NAME, ...).
bool IsNameColumn(Stmt* s, SQLUSMALLINT col) {
    if (s->nameColumn.size() <= col) s->nameColumn.resize(col + 1, -1);
    if (s->nameColumn[col] < 0) {
        SQLWCHAR name[128] = {0};
        SQLSMALLINT length = 0;
        pg()->SQLColAttributeW(s->pg, col, SQL_DESC_NAME, name, sizeof name, &length, nullptr);
        std::u16string n = Upper(FromWide(name, SQL_NTS));
        auto ends = [&](const char* suffix) {
            std::u16string x = Ascii(suffix);
            return n.size() >= x.size() && n.compare(n.size() - x.size(), x.size(), x) == 0;
        };
        s->nameColumn[col] = ends("_CAT") || ends("_SCHEM") || ends("_NAME") ? 1 : 0;
    }
    return s->nameColumn[col] == 1;
}

}  // namespace

// ---- the entry points ----

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (pg() == nullptr) return SQL_ERROR;  // no psqlODBC registered in odbcinst.ini
    // Ours wraps psqlODBC's handle of the same type under the parent's psqlODBC handle.
    auto wrap = [&](auto* ours, SQLHANDLE parent, SQLHANDLE* pgHandle) {
        SQLRETURN rc = pg()->SQLAllocHandle(type, parent, pgHandle);
        if (SQL_SUCCEEDED(rc))
            *output = ours;
        else
            delete ours;
        return rc;
    };
    switch (type) {
        case SQL_HANDLE_ENV: {
            auto* e = new Env;
            return wrap(e, input, &e->pg);
        }
        case SQL_HANDLE_DBC: {
            auto* d = new Dbc;
            d->env = static_cast<Env*>(input);
            return wrap(d, d->env->pg, &d->pg);
        }
        case SQL_HANDLE_STMT: {
            auto* st = new Stmt;
            st->dbc = D(input);
            return wrap(st, st->dbc->pg, &st->pg);
        }
        default:
            return pg()->SQLAllocHandle(type, static_cast<Dbc*>(input)->pg, output);
    }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE h) {
    SQLRETURN rc = pg()->SQLFreeHandle(type, PgHandle(type, h));
    if (SQL_SUCCEEDED(rc)) {
        if (type == SQL_HANDLE_ENV) delete static_cast<Env*>(h);
        if (type == SQL_HANDLE_DBC) delete static_cast<Dbc*>(h);
        if (type == SQL_HANDLE_STMT) delete static_cast<Stmt*>(h);
    }
    return rc;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT h, SQLUSMALLINT option) {
    if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, h);
    Stmt* s = S(h);
    if (option == SQL_CLOSE) NewResult(s, false);
    return pg()->SQLFreeStmt(s->pg, option);
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER length) {
    return pg()->SQLSetEnvAttr(static_cast<Env*>(h)->pg, attr, value, length);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER capacity,
                                SQLINTEGER* length) {
    return pg()->SQLGetEnvAttr(static_cast<Env*>(h)->pg, attr, value, capacity, length);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC h, SQLHWND, SQLWCHAR* in, SQLSMALLINT length,
                                    SQLWCHAR* out, SQLSMALLINT capacity, SQLSMALLINT* outLength,
                                    SQLUSMALLINT) {
    Dbc* d = D(h);
    const std::u16string text = FromWide(in, length);
    SQLRETURN rc = Connect(d, text);
    if (SQL_SUCCEEDED(rc) && (out != nullptr || outLength != nullptr)) {
        SQLRETURN c = CopyOut(text, out, capacity, outLength);
        if (c != SQL_SUCCESS) rc = c;
    }
    return rc;
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC h, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* uid,
                              SQLSMALLINT uidLength, SQLWCHAR* pwd, SQLSMALLINT pwdLength) {
    Dbc* d = D(h);
    return Connect(d, u"DSN=" + Braced(FromWide(dsn, dsnLength)) + u";UID=" +
                          Braced(FromWide(uid, uidLength)) + u";PWD=" +
                          Braced(FromWide(pwd, pwdLength)));
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC h) { return pg()->SQLDisconnect(D(h)->pg); }

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC h, SQLINTEGER attr, SQLPOINTER value,
                                     SQLINTEGER length) {
    Dbc* d = D(h);
    const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
    if (attr == SQL_ATTR_AUTOCOMMIT) {
        d->autocommit = number == SQL_AUTOCOMMIT_ON;
        return SyncAutocommit(d);
    }
    if (attr == SQL_ATTR_QUERY_TIMEOUT) return SQL_SUCCESS;
    SQLRETURN rc = pg()->SQLSetConnectAttrW(d->pg, attr, value, length);
    if (attr == SQL_ATTR_TXN_ISOLATION && SQL_SUCCEEDED(rc)) {  // overrides CMT [C]
        d->options.commitMode = number == SQL_TXN_READ_COMMITTED     ? 1
                                : number == SQL_TXN_READ_UNCOMMITTED ? 2
                                : number == SQL_TXN_REPEATABLE_READ  ? 3
                                : number == SQL_TXN_SERIALIZABLE     ? 4
                                                                     : d->options.commitMode;
        SyncAutocommit(d);
    }
    return rc;
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC h, SQLINTEGER attr, SQLPOINTER value,
                                     SQLINTEGER capacity, SQLINTEGER* length) {
    Dbc* d = D(h);
    if (attr == SQL_ATTR_AUTOCOMMIT && value != nullptr) {
        *static_cast<SQLUINTEGER*>(value) = d->autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        return SQL_SUCCESS;
    }
    return pg()->SQLGetConnectAttrW(d->pg, attr, value, capacity, length);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC h, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                              SQLSMALLINT* length) {
    Dbc* d = D(h);
    auto text = [&](const char16_t* v) { return CopyOutBytes(v, value, capacity, length); };
    switch (type) {
        case SQL_DBMS_NAME:
            return text(u"DB2/400 SQL");
        case SQL_DBMS_VER:
            return text(u"07.05.0000");
        case SQL_DRIVER_NAME:
            return text(u"libcwbodbc.so");
        case SQL_IDENTIFIER_CASE:
            if (value != nullptr) *static_cast<SQLUSMALLINT*>(value) = SQL_IC_UPPER;
            if (length != nullptr) *length = sizeof(SQLUSMALLINT);
            return SQL_SUCCESS;
        default:
            break;
    }
    SQLRETURN rc = pg()->SQLGetInfoW(d->pg, type, value, capacity, length);
    if (SQL_SUCCEEDED(rc) && value != nullptr &&
        (type == SQL_DATABASE_NAME || type == SQL_USER_NAME)) {
        const SQLSMALLINT lost = ShowWideAsStored(value);
        if (length != nullptr) *length -= lost;
    }
    return rc;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT completion) {
    if (type == SQL_HANDLE_DBC) {
        Dbc* d = D(h);
        if (d->options.commitMode == 0) return SQL_SUCCESS;  // nothing is ever pending [C]
        return pg()->SQLEndTran(type, d->pg, completion);
    }
    return pg()->SQLEndTran(type, PgHandle(type, h), completion);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value,
                                  SQLINTEGER length) {
    Stmt* s = S(h);
    if (attr == SQL_ATTR_QUERY_TIMEOUT) {  // kept, not enforced on lock waits [K]
        s->queryTimeout = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
        return SQL_SUCCESS;
    }
    return pg()->SQLSetStmtAttrW(s->pg, attr, value, length);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value,
                                  SQLINTEGER capacity, SQLINTEGER* length) {
    Stmt* s = S(h);
    if (attr == SQL_ATTR_QUERY_TIMEOUT && value != nullptr) {
        *static_cast<SQLULEN*>(value) = s->queryTimeout;
        return SQL_SUCCESS;
    }
    return pg()->SQLGetStmtAttrW(s->pg, attr, value, capacity, length);
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT h, SQLWCHAR* sql, SQLINTEGER length) {
    Stmt* s = S(h);
    NewResult(s, false);
    std::u16string text = ToPostgresText(FromWide(sql, length));
    if (SQLRETURN rc = Admit(s, text); rc != SQL_SUCCESS) return rc;
    return pg()->SQLExecDirectW(s->pg, ToWide(text), SQL_NTS);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT h, SQLWCHAR* sql, SQLINTEGER length) {
    Stmt* s = S(h);
    NewResult(s, false);
    s->prepared = ToPostgresText(FromWide(sql, length));
    return pg()->SQLPrepareW(s->pg, ToWide(s->prepared), SQL_NTS);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT h) {
    Stmt* s = S(h);
    NewResult(s, false);
    if (SQLRETURN rc = Admit(s, s->prepared); rc != SQL_SUCCESS) return rc;
    return pg()->SQLExecute(s->pg);
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC h, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out,
                                SQLINTEGER capacity, SQLINTEGER* length) {
    std::u16string text = ToPostgresText(FromWide(in, inLength));
    return pg()->SQLNativeSqlW(D(h)->pg, ToWide(text), SQL_NTS, out, capacity, length);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT io,
                                   SQLSMALLINT ctype, SQLSMALLINT sqltype, SQLULEN size,
                                   SQLSMALLINT digits, SQLPOINTER value, SQLLEN capacity,
                                   SQLLEN* ind) {
    return pg()->SQLBindParameter(S(h)->pg, number, io, ctype, sqltype, size, digits, value,
                                  capacity, ind);
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT h, SQLSMALLINT* count) {
    return pg()->SQLNumParams(S(h)->pg, count);
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT h, SQLUSMALLINT number, SQLSMALLINT* type,
                                   SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return pg()->SQLDescribeParam(S(h)->pg, number, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT h, SQLSMALLINT* count) {
    return pg()->SQLNumResultCols(S(h)->pg, count);
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT h, SQLUSMALLINT col, SQLWCHAR* name,
                                  SQLSMALLINT capacity, SQLSMALLINT* length, SQLSMALLINT* type,
                                  SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    Stmt* s = S(h);
    SQLRETURN rc =
        pg()->SQLDescribeColW(s->pg, col, name, capacity, length, type, size, digits, nullable);
    if (SQL_SUCCEEDED(rc) && name != nullptr) {
        const SQLSMALLINT lost = ShowWideAsStored(name);
        if (length != nullptr) *length -= lost / sizeof(SQLWCHAR);
    }
    return rc;
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT h, SQLUSMALLINT col, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                   SQLLEN* number) {
    Stmt* s = S(h);
    const bool where = field == SQL_DESC_BASE_TABLE_NAME || field == SQL_DESC_BASE_COLUMN_NAME ||
                       field == SQL_DESC_TABLE_NAME || field == SQL_DESC_SCHEMA_NAME ||
                       field == SQL_DESC_CATALOG_NAME;
    if (!s->dbc->options.extColInfo && where) {  // without extended column information [K]
        if (text != nullptr && capacity >= static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)))
            *static_cast<SQLWCHAR*>(text) = 0;
        if (length != nullptr) *length = 0;
        return SQL_SUCCESS;
    }
    if (!s->dbc->options.extColInfo && field == SQL_DESC_UPDATABLE) {
        if (number != nullptr) *number = SQL_ATTR_READWRITE_UNKNOWN;
        return SQL_SUCCESS;
    }
    SQLRETURN rc = pg()->SQLColAttributeW(s->pg, col, field, text, capacity, length, number);
    if (SQL_SUCCEEDED(rc) && text != nullptr &&
        (where || field == SQL_DESC_NAME || field == SQL_DESC_LABEL || field == SQL_COLUMN_NAME)) {
        const SQLSMALLINT lost = ShowWideAsStored(text);
        if (length != nullptr) *length -= lost;
    }
    return rc;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER value,
                             SQLLEN capacity, SQLLEN* ind) {
    return pg()->SQLBindCol(S(h)->pg, col, ctype, value, capacity, ind);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT h) { return pg()->SQLFetch(S(h)->pg); }

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT h, SQLSMALLINT orientation, SQLLEN offset) {
    return pg()->SQLFetchScroll(S(h)->pg, orientation, offset);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER value,
                             SQLLEN capacity, SQLLEN* ind) {
    Stmt* s = S(h);
    SQLRETURN rc = pg()->SQLGetData(s->pg, col, ctype, value, capacity, ind);
    if (SQL_SUCCEEDED(rc) && s->catalog && value != nullptr && IsNameColumn(s, col)) {
        SQLLEN lost = 0;
        if (ctype == SQL_C_WCHAR) lost = ShowWideAsStored(value);
        if (ctype == SQL_C_CHAR)
            lost = static_cast<SQLLEN>(
                ShowAsStored(static_cast<char*>(value), std::strlen(static_cast<char*>(value))));
        if (ind != nullptr && *ind > 0) *ind -= lost;
    }
    return rc;
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT h, SQLSETPOSIROW row, SQLUSMALLINT op, SQLUSMALLINT lock) {
    return pg()->SQLSetPos(S(h)->pg, row, op, lock);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT h) { return pg()->SQLMoreResults(S(h)->pg); }

SQLRETURN SQL_API SQLRowCount(SQLHSTMT h, SQLLEN* count) {
    return pg()->SQLRowCount(S(h)->pg, count);
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT h) {
    Stmt* s = S(h);
    NewResult(s, false);
    return pg()->SQLCloseCursor(s->pg);
}

// From another thread while the statement runs: touches nothing of ours.
SQLRETURN SQL_API SQLCancel(SQLHSTMT h) { return pg()->SQLCancel(static_cast<Stmt*>(h)->pg); }

SQLRETURN SQL_API SQLParamData(SQLHSTMT h, SQLPOINTER* value) {
    return pg()->SQLParamData(S(h)->pg, value);
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT h, SQLPOINTER value, SQLLEN length) {
    return pg()->SQLPutData(S(h)->pg, value, length);
}

// ---- catalog functions: names as stored, the catalog ignored [K] ----

#define CATALOG_ARG(name, length)                                                  \
    std::u16string name##Pg =                                                      \
        name == nullptr ? std::u16string() : PostgresName(FromWide(name, length)); \
    SQLWCHAR* name##Arg = name == nullptr ? nullptr : ToWide(name##Pg);            \
    SQLSMALLINT name##Len = name == nullptr ? 0 : SQL_NTS;

SQLRETURN SQL_API SQLTablesW(SQLHSTMT h, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                             SQLWCHAR* types, SQLSMALLINT typesLength) {
    Stmt* s = S(h);
    NewResult(s, true);
    CATALOG_ARG(schema, schemaLength)
    CATALOG_ARG(table, tableLength)
    return pg()->SQLTablesW(s->pg, nullptr, 0, schemaArg, schemaLen, tableArg, tableLen, types,
                            typesLength);
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT h, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                              SQLWCHAR* column, SQLSMALLINT columnLength) {
    Stmt* s = S(h);
    NewResult(s, true);
    CATALOG_ARG(schema, schemaLength)
    CATALOG_ARG(table, tableLength)
    CATALOG_ARG(column, columnLength)
    return pg()->SQLColumnsW(s->pg, nullptr, 0, schemaArg, schemaLen, tableArg, tableLen, columnArg,
                             columnLen);
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT h, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema,
                                  SQLSMALLINT schemaLength, SQLWCHAR* table,
                                  SQLSMALLINT tableLength) {
    Stmt* s = S(h);
    NewResult(s, true);
    CATALOG_ARG(schema, schemaLength)
    CATALOG_ARG(table, tableLength)
    return pg()->SQLPrimaryKeysW(s->pg, nullptr, 0, schemaArg, schemaLen, tableArg, tableLen);
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT h, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* schema,
                                 SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                                 SQLUSMALLINT unique, SQLUSMALLINT reserved) {
    Stmt* s = S(h);
    NewResult(s, true);
    CATALOG_ARG(schema, schemaLength)
    CATALOG_ARG(table, tableLength)
    return pg()->SQLStatisticsW(s->pg, nullptr, 0, schemaArg, schemaLen, tableArg, tableLen, unique,
                                reserved);
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT h, SQLUSMALLINT kind, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                     SQLSMALLINT tableLength, SQLUSMALLINT scope,
                                     SQLUSMALLINT nullable) {
    Stmt* s = S(h);
    NewResult(s, true);
    CATALOG_ARG(schema, schemaLength)
    CATALOG_ARG(table, tableLength)
    return pg()->SQLSpecialColumnsW(s->pg, kind, nullptr, 0, schemaArg, schemaLen, tableArg,
                                    tableLen, scope, nullable);
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT h, SQLSMALLINT type) {
    Stmt* s = S(h);
    NewResult(s, false);
    return pg()->SQLGetTypeInfoW(s->pg, type);
}

// ---- descriptors: psqlODBC's own handles ----

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER capacity, SQLINTEGER* length) {
    return pg()->SQLGetDescFieldW(h, rec, field, value, capacity, length);
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER length) {
    return pg()->SQLSetDescFieldW(h, rec, field, value, length);
}

SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC h, SQLSMALLINT rec, SQLWCHAR* name, SQLSMALLINT capacity,
                                 SQLSMALLINT* length, SQLSMALLINT* type, SQLSMALLINT* subtype,
                                 SQLLEN* size, SQLSMALLINT* precision, SQLSMALLINT* scale,
                                 SQLSMALLINT* nullable) {
    return pg()->SQLGetDescRecW(h, rec, name, capacity, length, type, subtype, size, precision,
                                scale, nullable);
}

SQLRETURN SQL_API SQLCopyDesc(SQLHDESC from, SQLHDESC to) { return pg()->SQLCopyDesc(from, to); }

// ---- diagnostics: ours where the last call failed here, else psqlODBC's ----

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT capacity,
                                 SQLSMALLINT* length) {
    Handle* own = AsHandle(type, h);
    if (own == nullptr || own->own.empty())
        return pg()->SQLGetDiagRecW(type, PgHandle(type, h), record, state, native, message,
                                    capacity, length);
    if (record < 1 || static_cast<size_t>(record) > own->own.size()) return SQL_NO_DATA;
    const Diagnostic& d = own->own[record - 1];
    if (state != nullptr) {
        std::u16string st = d.state;
        CopyOut(st, state, 6, nullptr);
    }
    if (native != nullptr) *native = d.native;
    return CopyOut(d.message, message, capacity, length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                                   SQLSMALLINT* length) {
    Handle* own = AsHandle(type, h);
    if (own == nullptr || own->own.empty())
        return pg()->SQLGetDiagFieldW(type, PgHandle(type, h), record, field, value, capacity,
                                      length);
    if (field == SQL_DIAG_NUMBER) {
        *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(own->own.size());
        return SQL_SUCCESS;
    }
    if (field == SQL_DIAG_RETURNCODE) {
        *static_cast<SQLRETURN*>(value) = SQL_ERROR;
        return SQL_SUCCESS;
    }
    if (record < 1 || static_cast<size_t>(record) > own->own.size()) return SQL_NO_DATA;
    const Diagnostic& d = own->own[record - 1];
    auto text = [&](const std::u16string& v) { return CopyOutBytes(v, value, capacity, length); };
    switch (field) {
        case SQL_DIAG_SQLSTATE:
            return text(d.state);
        case SQL_DIAG_MESSAGE_TEXT:
            return text(d.message);
        case SQL_DIAG_CLASS_ORIGIN:
        case SQL_DIAG_SUBCLASS_ORIGIN:
            return text(u"ODBC 3.0");
        case SQL_DIAG_SERVER_NAME:
        case SQL_DIAG_CONNECTION_NAME:
            return text(u"");
        case SQL_DIAG_NATIVE:
            *static_cast<SQLINTEGER*>(value) = d.native;
            return SQL_SUCCESS;
        default:
            return SQL_ERROR;
    }
}

}  // extern "C"
