#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ado/components/ADOConnection.h"
#include "ado/dataset/DataSet.h"
#include "base/Strings.h"

enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

// A query on a connection: SQL is its statement; opening it fetches the whole result into a
// static client-side snapshot.
class TADOQuery : public TDataSet {
  public:
    TADOQuery();
    ~TADOQuery() override;

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection);

    // Any change of the list closes the query.
    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }
    // The statement as the provider receives it: SQL's text with ":name" parameters turned into
    // "?" when ParamCheck is on, as UTF-16.
    std::u16string CommandText() const;
    // Number of parameters that the scan found.
    int ParamCount() const;

    // Stored only: every result is fetched whole into a static snapshot, whatever is asked.
    TCursorType CursorType() const { return cursorType_; }
    void SetCursorType(TCursorType value) { cursorType_ = value; }
    TCursorLocation CursorLocation() const { return cursorLocation_; }
    TADOLockType LockType() const { return lockType_; }
    void SetLockType(TADOLockType value) { lockType_ = value; }
    // Stored only: the open fetches every row, in blocks that the fetch sizes for the driver.
    int CacheSize() const { return cacheSize_; }
    int MaxRecords() const { return maxRecords_; }
    // Seconds; 0 waits without limit.
    int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value) { paramCheck_ = value; }
    // Stored only: each open runs its statement once, directly; preparing it would gain nothing.
    bool Prepared() const { return prepared_; }

    bool CanModify() const override;
    // Receives the text of the statements that write a row change and read the row back (for
    // diagnosis and tests).
    void SetWriteTrace(std::function<void(const std::u16string&)> trace) {
        writeTrace_ = std::move(trace);
    }

  protected:
    void InternalOpen() override;
    void InternalClose() override;
    ado::dataset::RowWriter* Writer() const override;

  private:
    TADOConnection* connection_ = nullptr;
    TStrings sql_;
    TCursorType cursorType_ = ctKeyset;
    TCursorLocation cursorLocation_ = clUseClient;
    TADOLockType lockType_ = ltOptimistic;
    int cacheSize_ = 1;
    int maxRecords_ = 0;
    int commandTimeout_ = 30;
    bool paramCheck_ = true;
    bool prepared_ = false;
    std::unique_ptr<ado::dataset::RowWriter> writer_;
    std::function<void(const std::u16string&)> writeTrace_;
};

namespace ado {

// The ParamCheck scan: ":name" outside quotes becomes "?", "::" becomes ":", text inside single,
// double or back quotes stays; bytes of double-byte code page 950 characters are never taken for
// a colon or a quote. paramCount receives the number of parameters found.
std::string ParseSqlParameters(const std::string& sql, int* paramCount);

}  // namespace ado
