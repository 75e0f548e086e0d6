#include "ado/ADOConnection.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ado/ADOQuery.h"
#include "ado/ConnectionString.h"
#include "ado/Errors.h"
#include "ado/Odbc.h"

namespace {

// One connection attempt, shared between the caller and the thread that runs the driver's
// connect. When the caller gives up waiting, the thread finishes the attempt on its own and
// frees the handle; the environment stays alive through the shared pointer.
struct ConnectAttempt {
    std::shared_ptr<ado::OdbcHandle> environment;
    ado::OdbcHandle dbc;
    std::u16string connectionString;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    SQLRETURN rc = SQL_ERROR;
};

void Wipe(std::u16string& s) {
    std::fill(s.begin(), s.end(), u'\0');
    s.clear();
}

void RunAttempt(const std::shared_ptr<ConnectAttempt>& attempt) {
    SQLRETURN rc = SQLDriverConnectW(attempt->dbc.Get(), nullptr, ado::W(attempt->connectionString),
                                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    std::lock_guard lock(attempt->mutex);
    Wipe(attempt->connectionString);
    attempt->rc = rc;
    attempt->finished = true;
    if (attempt->abandoned) {
        if (ado::Succeeded(rc)) SQLDisconnect(attempt->dbc.Get());
        attempt->dbc.Reset();
    }
    attempt->done.notify_all();
}

}  // namespace

TADOConnection::TADOConnection() : environment_(std::make_unique<ado::OdbcEnvironment>()) {}

TADOConnection::~TADOConnection() {
    try {
        SetConnected(false);
    } catch (...) {
    }
}

bool TADOConnection::Connected() const { return connection_ != nullptr; }

void TADOConnection::SetConnected(bool value) {
    if (value == Connected()) return;
    if (!value) {
        for (TADOQuery* q : std::vector<TADOQuery*>(queries_)) q->Close();
        connection_.reset();
        return;
    }

    ado::OdbcConnectRequest request =
        ado::ResolveConnection(connectionString_, provider_, ado::LoadProviderRegistrations());

    auto attempt = std::make_shared<ConnectAttempt>();
    attempt->environment = environment_->Shared();
    attempt->dbc = ado::OdbcHandle(SQL_HANDLE_DBC, environment_->Get());
    attempt->connectionString = std::move(request.connectionString);
    Wipe(request.connectionString);
    if (connectionTimeout_ > 0)
        SQLSetConnectAttrW(attempt->dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout_)),
                           0);

    // Some drivers ignore the login time-out and block on an unreachable host: the wait here
    // is what bounds the open.
    std::thread(RunAttempt, attempt).detach();
    std::unique_lock lock(attempt->mutex);
    auto finished = [&] { return attempt->finished; };
    if (connectionTimeout_ > 0) {
        const auto limit =
            std::chrono::seconds(connectionTimeout_) + std::chrono::milliseconds(500);
        if (!attempt->done.wait_for(lock, limit, finished)) {
            attempt->abandoned = true;
            throw EDatabaseError("Login timeout expired.", "HYT00");
        }
    } else {
        attempt->done.wait(lock, finished);
    }
    if (!ado::Succeeded(attempt->rc))
        throw ado::DiagnosticError(SQL_HANDLE_DBC, attempt->dbc.Get(), "Cannot connect",
                                   request.secrets);

    auto connection = std::make_unique<ado::OdbcConnection>(
        environment_->Shared(), std::move(attempt->dbc), std::move(request.secrets));
    lock.unlock();

    std::u16string catalog = request.initialCatalog;
    if (!defaultDatabase_.empty()) catalog = defaultDatabase_;
    if (!catalog.empty()) {
        // Terminated rather than counted: MariaDB's driver takes a byte count for characters and
        // reads past the name. A name the terminator would cut short is refused.
        if (catalog.find(u'\0') != std::u16string::npos)
            throw EDatabaseError("Cannot select the initial catalog: the name holds a NUL.",
                                 "HY024");
        connection->Check(SQLSetConnectAttrW(connection->Get(), SQL_ATTR_CURRENT_CATALOG,
                                             ado::W(catalog), SQL_NTS),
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
