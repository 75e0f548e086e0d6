#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/OleDbNames.h"

class TADOQuery;

enum TCursorLocation { clUseServer, clUseClient };
enum TConnectOption { coConnectUnspecified, coAsyncConnect };

namespace ado::odbc {
class OdbcEnvironment;
class OdbcConnection;
}  // namespace ado::odbc

// A connection to a database through one of the providers, over the ODBC driver manager.
class TADOConnection {
  public:
    // Creates the driver manager's environment; throws EDatabaseError when that fails.
    TADOConnection();
    ~TADOConnection();
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;

    bool Connected() const;
    // True opens with ConnectionString (throws EDatabaseError); false closes the queries first.
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    const std::u16string& ConnectionString() const { return connectionString_; }
    // Only while closed.
    void SetConnectionString(const std::u16string& value);

    // Stored only: the login always comes from the connection string; no dialog asks for one.
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool value) { loginPrompt_ = value; }
    const std::u16string& Provider() const { return provider_; }
    void SetProvider(const std::u16string& value) { provider_ = value; }
    // Seconds; 0 waits without limit.
    int ConnectionTimeout() const { return connectionTimeout_; }
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    TConnectOption ConnectOptions() const { return connectOptions_; }
    TCursorLocation CursorLocation() const { return cursorLocation_; }
    // Stored only: the connection stays open until it is closed, with or without open queries.
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool value) { keepConnection_ = value; }
    const std::u16string& DefaultDatabase() const { return defaultDatabase_; }
    void SetDefaultDatabase(const std::u16string& value) { defaultDatabase_ = value; }

    // The open ODBC connection; null while closed.
    ado::odbc::OdbcConnection* Handle() const { return connection_.get(); }

    // Used by TADOQuery. Destroying the connection closes its queries and sets their
    // Connection to null.
    void RegisterQuery(TADOQuery* query);
    void UnregisterQuery(TADOQuery* query);

  private:
    std::unique_ptr<ado::odbc::OdbcEnvironment> environment_;
    std::unique_ptr<ado::odbc::OdbcConnection> connection_;
    std::vector<TADOQuery*> queries_;
    std::u16string connectionString_;
    std::u16string provider_{text::kOdbcProvider.Wide()};
    std::u16string defaultDatabase_;
    bool loginPrompt_ = true;
    int connectionTimeout_ = 15;
    TConnectOption connectOptions_ = coConnectUnspecified;
    TCursorLocation cursorLocation_ = clUseClient;
    bool keepConnection_ = true;
};
