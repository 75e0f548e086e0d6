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
#include "ado/odbc/DriverTraits.h"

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
// and the driver that it loads has wide entry points (by the traits of its library), else the
// narrow one with UTF-8.
SQLRETURN DriverConnect(SQLHDBC dbc, const std::u16string& connectionString);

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
    // The ways of the connection's driver.
    const DriverTraits& Traits() const { return *traits_; }

  private:
    OdbcHandle handle_;
    const Secrets* secrets_;
    const DriverTraits* traits_;
};

// SQLExecDirect of sql on stmt, through the call that hands the driver the text unchanged: the
// narrow one with UTF-8 where the driver has only narrow entry points (unixODBC would narrow the
// wide text to the low byte of each unit), the wide one elsewhere. Every statement text goes here.
SQLRETURN ExecDirect(const OdbcStatement& stmt, const std::u16string& sql);

// SQLPrimaryKeys, and SQLColumns of every column, of a table on stmt, its names handed over as
// ExecDirect hands a statement text; an empty catalog or schema is not given.
SQLRETURN PrimaryKeys(const OdbcStatement& stmt, const std::u16string& catalog,
                      const std::u16string& schema, const std::u16string& table);
SQLRETURN Columns(const OdbcStatement& stmt, const std::u16string& catalog,
                  const std::u16string& schema, const std::u16string& table);

// An open connection. Disconnects and frees on destruction.
class OdbcConnection {
  public:
    // Takes over dbc, just connected: finds its driver's traits and tells the driver what they
    // say it must be told.
    OdbcConnection(std::shared_ptr<OdbcHandle> environment, OdbcHandle dbc, Secrets secrets);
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
    SQLUSMALLINT InfoUShort(SQLUSMALLINT infoType) const;
    // The ways of its driver and database, found at the connect.
    const DriverTraits& Traits() const { return traits_; }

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
    DriverTraits traits_;
    mutable std::set<std::u16string> outsideTransaction_;
};

}  // namespace ado::odbc
