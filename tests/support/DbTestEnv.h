#pragma once

// The test databases that scripts/testdb.sh starts, as the database tests see them. Each test
// body runs once per backend; a backend whose settings are not in the environment is skipped.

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

struct Backend {
    std::string name;  // "pg", "sqlite" or "mariadb", also the suffix of table names
    std::string dsn;   // ODBC data source
    std::string user;
    std::string password;
    bool available = false;

    // The ODBC test's connection text for this backend.
    std::string OdbcText() const {
        return profiles::ComposeOdbcConnectionText(dsn, user, password, "");
    }
    bool IsPostgres() const { return name == "pg"; }
    bool IsMariaDb() const { return name == "mariadb"; }
    bool IsSqlite() const { return name == "sqlite"; }
};

inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

inline Backend Postgres() {
    Backend b{"pg", Env("AS400_TEST_PG_DSN"), Env("AS400_TEST_PG_USER"),
              Env("AS400_TEST_PG_PASSWORD"), false};
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    return b;
}

inline Backend Sqlite() {
    Backend b{"sqlite", Env("AS400_TEST_SQLITE_DSN"), "", "", false};
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    return b;
}

inline Backend MariaDb() {
    Backend b{"mariadb", Env("AS400_TEST_MARIADB_DSN"), Env("AS400_TEST_MARIADB_USER"),
              Env("AS400_TEST_MARIADB_PASSWORD"), false};
    b.available = !b.dsn.empty() && !Env("ODBCSYSINI").empty();
    return b;
}

inline Backend ByName(const std::string& name) {
    return name == "pg" ? Postgres() : name == "mariadb" ? MariaDb() : Sqlite();
}

inline std::vector<Backend> Backends() { return {Postgres(), Sqlite(), MariaDb()}; }

// The host test's server of a backend whose driver the host provider is registered for.
struct HostServer {
    std::string host;
    std::string odbcSysIni;  // the driver manager's directory with that registration
};
inline HostServer HostServerOf(const Backend& b) {
    if (b.IsMariaDb())
        return {Env("AS400_TEST_MARIADB_HOST"), Env("AS400_TEST_MARIADB_HOST_ODBCSYSINI")};
    return {Env("AS400_TEST_PG_HOST"), Env("ODBCSYSINI")};
}

// Points the host provider at a backend's server while it lives: the registration is read from
// the driver manager's directory at each connect; both directories register the same drivers.
class HostRegistration {
  public:
    explicit HostRegistration(const Backend& b) : saved_(Env("ODBCSYSINI")) {
        setenv("ODBCSYSINI", HostServerOf(b).odbcSysIni.c_str(), 1);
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
    if (b.IsPostgres()) return "convert_from('\\x" + hex + "'::bytea, 'UTF8')";
    if (b.IsMariaDb()) return "convert(x'" + hex + "' using utf8mb4)";
    return "cast(x'" + hex + "' as text)";
}

}  // namespace dbtest

#define SKIP_UNLESS_AVAILABLE(backend)                                                           \
    do {                                                                                         \
        if (!(backend).available) GTEST_SKIP() << (backend).name << " test database not set up"; \
    } while (0)
