#include "ado/components/ADOConnection.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/ConnectionString.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/TimedCall.h"
#include "base/Warning.h"

namespace {

// One connection attempt, owned together by the caller and the call that may outlive it.
struct ConnectAttempt {
    std::shared_ptr<ado::odbc::OdbcHandle> environment;
    ado::odbc::OdbcHandle dbc;
    std::u16string connectionString;
    int loginTimeout = 0;
    SQLRETURN rc = SQL_ERROR;
};

void Wipe(std::u16string& s) {
    std::fill(s.begin(), s.end(), u'\0');
    s.clear();
}

// The handle is allocated inside the timed call, not before it: with a driver registered at
// Threading=3, unixODBC holds one lock for the whole process while an abandoned attempt waits
// in that driver, and every allocation waits for it.
void RunAttempt(ConnectAttempt& attempt) {
    struct WipeAfter {
        std::u16string& text;
        ~WipeAfter() { Wipe(text); }
    } wipe{attempt.connectionString};
    attempt.dbc = ado::odbc::OdbcHandle(SQL_HANDLE_DBC, attempt.environment->Get());
    if (attempt.loginTimeout > 0)
        SQLSetConnectAttrW(attempt.dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(attempt.loginTimeout)),
                           0);
    attempt.rc = ado::odbc::DriverConnect(attempt.dbc.Get(), attempt.connectionString);
}

}  // namespace

TADOConnection::TADOConnection() : environment_(std::make_unique<ado::odbc::OdbcEnvironment>()) {}

// A query that outlives its connection is left closed and without one.
TADOConnection::~TADOConnection() {
    for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) {
        try {
            q->SetConnection(nullptr);
        } catch (...) {
            base::Warning("closing a query of a connection going away", std::current_exception());
        }
    }
    connection_.reset();
}

bool TADOConnection::Connected() const { return connection_ != nullptr; }

void TADOConnection::SetConnected(bool value) {
    if (value == Connected()) return;
    if (!value) {
        for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) q->Close();
        connection_.reset();
        return;
    }

    ado::odbc::OdbcConnectRequest request = ado::odbc::ResolveConnection(
        connectionString_, provider_, ado::odbc::LoadProviderRegistrations());

    auto attempt = std::make_shared<ConnectAttempt>();
    attempt->environment = environment_->Shared();
    attempt->connectionString = std::move(request.connectionString);
    Wipe(request.connectionString);
    attempt->loginTimeout = connectionTimeout_;

    if (connectionTimeout_ > 0) {
        // Some drivers ignore the login time-out and block on an unreachable host: the wait
        // here is what bounds the open. An attempt given up on disconnects once it returns.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::seconds(connectionTimeout_) +
                              std::chrono::milliseconds(500);
        const bool inTime = ado::odbc::CallAbandoningAt(
            deadline, [attempt] { RunAttempt(*attempt); },
            [attempt] {
                if (attempt->dbc && ado::odbc::Succeeded(attempt->rc))
                    SQLDisconnect(attempt->dbc.Get());
                attempt->dbc.Reset();
            });
        if (!inTime) throw EDatabaseError("Login timeout expired.", "HYT00");
    } else {
        RunAttempt(*attempt);
    }
    if (!ado::odbc::Succeeded(attempt->rc))
        throw ado::odbc::DiagnosticError(SQL_HANDLE_DBC, attempt->dbc.Get(), "Cannot connect",
                                         request.secrets);

    auto connection = std::make_unique<ado::odbc::OdbcConnection>(
        environment_->Shared(), std::move(attempt->dbc), std::move(request.secrets));

    std::u16string catalog = request.initialCatalog;
    if (!defaultDatabase_.empty()) catalog = defaultDatabase_;
    if (!catalog.empty()) {
        // Where the driver reads a counted text past its end, terminated: a name the terminator
        // would cut short is refused.
        const bool terminated = connection->Traits().terminatedArguments;
        if (terminated && catalog.find(u'\0') != std::u16string::npos)
            throw EDatabaseError("Cannot select the initial catalog: the name holds a NUL.",
                                 "HY024");
        const auto bytes = static_cast<SQLINTEGER>(catalog.size() * sizeof(SQLWCHAR));
        connection->Check(
            SQLSetConnectAttrW(connection->Get(), SQL_ATTR_CURRENT_CATALOG,
                               ado::odbc::WideArg(catalog), terminated ? SQL_NTS : bytes),
            "Cannot select the initial catalog");
    }
    connection_ = std::move(connection);
}

void TADOConnection::SetConnectionString(const std::u16string& value) {
    if (value == connectionString_) return;
    if (Connected()) throw EDatabaseError("Operation is not allowed when the object is open.");
    connectionString_ = value;
}

void TADOConnection::RegisterQuery(TADOQuery* query) {
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end())
        queries_.push_back(query);
}

void TADOConnection::UnregisterQuery(TADOQuery* query) { std::erase(queries_, query); }
