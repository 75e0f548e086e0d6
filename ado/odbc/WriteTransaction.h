#pragma once

#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// One write's transaction, rolled back unless committed. Normally autocommit is turned off for it
// and back on afterwards. With immediate (SQLite) the transaction is begun by BEGIN IMMEDIATE
// instead: it takes the write lock before the row is read, where a deferred one would take only a
// read lock and then wait for the write lock while others wait for its read lock to go.
class WriteTransaction {
  public:
    WriteTransaction(const OdbcConnection& c, bool immediate);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit();

  private:
    const OdbcConnection& c_;
    bool immediate_;
    bool done_ = false;
};

// Whether a write on connection can have a transaction: the driver offers them
// (SQL_TXN_CAPABLE) and its isolation is one (IBM i's commit mode *NONE reports none, or DB2's
// "no commit", and commits every statement as it runs).
bool OffersTransactions(const OdbcConnection& connection);

}  // namespace ado::odbc
