#pragma once

#include "ado/odbc/Odbc.h"

namespace ado::odbc {

// One write's transaction, rolled back unless committed. Autocommit is turned off for it and back
// on afterwards, or, where the driver's traits name a statement that begins it, that statement
// begins it and COMMIT or ROLLBACK ends it. A driver without transactions writes each statement
// at once: the checks before the write are then all that keeps it to its row.
class WriteTransaction {
  public:
    explicit WriteTransaction(const OdbcConnection& c);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit();

  private:
    const OdbcConnection& c_;
    const std::u16string& begin_;
    bool none_;
    bool done_ = false;
};

}  // namespace ado::odbc
