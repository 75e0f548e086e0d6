#pragma once

// Thin owners of ODBC handles and the one place where driver diagnostics become exceptions.
// Everything here is usable on its own by other parts of the data-access layer (row writers).

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ado/dataset/DatabaseError.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 16-bit SQLWCHAR");

namespace ado::odbc {

inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

inline SQLWCHAR* WideArg(const std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(s.c_str()));
}

// Texts that must never appear in a message (passwords). Each occurrence becomes "***".
using Secrets = std::vector<std::string>;
std::string Scrub(std::string text, const Secrets& secrets);

// Every diagnostic record of handle as one error: SQLSTATE of the first record, the messages
// joined by "; ", each distinct record once, prefixed by context when given, secrets scrubbed.
EDatabaseError DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context,
                               const Secrets& secrets = {});

// SQLDriverConnect without prompting, through the entry point that hands the driver the string
// exactly (ConnectRoad.h): the wide one where the driver manager reads the same keywords from it
// and the driver has wide entry points, else the narrow one with UTF-8, after which the driver
// is told that the application is a Unicode one, as the wide entry point would have told it.
SQLRETURN DriverConnect(SQLHDBC dbc, const std::u16string& connectionString);

// Whether a driver's library (its file name, or SQL_DRIVER_NAME) exports narrow entry points
// only (sqliteodbc).
bool HasNarrowEntryPointsOnly(std::u16string library);

// A move-only owner of one ODBC handle; freeing never throws.
class OdbcHandle {
  public:
    OdbcHandle() = default;
    // Allocates a handle of type under parent (SQL_NULL_HANDLE for an environment); throws.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle() { Reset(); }
    OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.Release()) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE Get() const { return handle_; }
    SQLSMALLINT Type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    SQLHANDLE Release() noexcept;
    void Reset() noexcept;

  private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The driver manager's environment, ODBC 3.x behaviour. Shared so that a connection attempt
// that was abandoned on its worker thread keeps the environment alive until it returns.
class OdbcEnvironment {
  public:
    OdbcEnvironment();  // throws EDatabaseError
    SQLHENV Get() const { return handle_->Get(); }
    const std::shared_ptr<OdbcHandle>& Shared() const { return handle_; }

  private:
    std::shared_ptr<OdbcHandle> handle_;
};

class OdbcConnection;

// A statement on an open connection.
class OdbcStatement {
  public:
    explicit OdbcStatement(const OdbcConnection& connection);  // throws
    SQLHSTMT Get() const { return handle_.Get(); }
    // Throws DiagnosticError of this statement unless rc succeeded.
    void Check(SQLRETURN rc, std::string_view context) const;
    [[noreturn]] void Fail(std::string_view context) const;
    const Secrets& SecretsToScrub() const { return *secrets_; }
    // Whether statement text must go to the driver through the narrow calls as UTF-8.
    bool NarrowText() const { return narrowText_; }

  private:
    OdbcHandle handle_;
    const Secrets* secrets_;
    bool narrowText_;
};

// SQLExecDirect of sql on stmt, through the call that hands the driver the text unchanged: the
// narrow one with UTF-8 where the driver has only narrow entry points (unixODBC would narrow the
// wide text to the low byte of each unit), the wide one elsewhere. Every statement text goes here.
SQLRETURN ExecDirect(const OdbcStatement& stmt, const std::u16string& sql);

// An open connection. Disconnects and frees on destruction.
class OdbcConnection {
  public:
    OdbcConnection(std::shared_ptr<OdbcHandle> environment, OdbcHandle dbc, Secrets secrets)
        : environment_(std::move(environment)),
          handle_(std::move(dbc)),
          secrets_(std::move(secrets)) {}
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    SQLHDBC Get() const { return handle_.Get(); }
    OdbcStatement NewStatement() const { return OdbcStatement(*this); }
    void Check(SQLRETURN rc, std::string_view context) const;
    const Secrets& SecretsToScrub() const { return secrets_; }

    // SQLGetInfo helpers; throw on failure.
    std::u16string InfoString(SQLUSMALLINT infoType) const;
    SQLUINTEGER InfoUInt(SQLUSMALLINT infoType) const;
    // SQL_IDENTIFIER_QUOTE_CHAR; empty when the driver has none.
    std::u16string IdentifierQuote() const;
    // True for a driver that exports only narrow entry points (sqliteodbc), asked once.
    bool NarrowText() const;

    // Tables (one text of catalog, schema and name) that this connection writes without a
    // transaction from now on, since the database refused one for them.
    void WriteOutsideTransaction(const std::u16string& table) const {
        outsideTransaction_.insert(table);
    }
    bool WritesOutsideTransaction(const std::u16string& table) const {
        return outsideTransaction_.count(table) != 0;
    }

  private:
    std::shared_ptr<OdbcHandle> environment_;  // outlives the connection handle
    OdbcHandle handle_;
    Secrets secrets_;
    mutable int narrowText_ = -1;  // unknown until asked
    mutable std::set<std::u16string> outsideTransaction_;
};

}  // namespace ado::odbc
