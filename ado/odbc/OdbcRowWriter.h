#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/dataset/RowWriter.h"
#include "ado/dataset/StatementBuilder.h"
#include "ado/odbc/OdbcFetch.h"

namespace ado::odbc {

class OdbcConnection;

// Writes the row changes of a result to its one base table with parameterised statements. Each
// write runs in its own transaction where one is to be had: the row is read again first (locked
// where the database can) through the fetch that filled the result, must be exactly one and still
// hold the values read; the write is committed only when it touched exactly that row. Where none
// is (a driver without transactions, IBM i's commit mode *NONE, a file that is not journaled), the
// row is read again unlocked and the change is one statement in autocommit whose own condition
// reaches that row only: the values read, and without a key a count of the rows it reaches.
class OdbcRowWriter : public ado::dataset::RowWriter {
  public:
    // The writer for a result of sql with these fields, or null when the result cannot be
    // changed (no base table, columns of several tables, or a column that may not be the table
    // column of its name). Fields that are not columns of the base table are marked read-only.
    // Reads the primary key from the driver's catalog.
    static std::unique_ptr<OdbcRowWriter> Create(const OdbcConnection& connection,
                                                 std::vector<TFieldDef>& fields, int timeoutSeconds,
                                                 const std::u16string& sql);

    std::vector<TValue> Update(const std::vector<TFieldDef>& fields,
                               const std::vector<TValue>& original,
                               const std::vector<TValue>& values,
                               const std::vector<bool>& changed) override;
    ado::dataset::StoredRow Insert(const std::vector<TFieldDef>& fields,
                                   const std::vector<TValue>& values,
                                   const std::vector<bool>& changed) override;
    void Delete(const std::vector<TFieldDef>& fields, const std::vector<TValue>& original) override;

    // Receives the text of the statements that write and read the row back (for diagnosis and
    // tests); not the catalog and generated-key look-ups.
    void SetTrace(std::function<void(const std::u16string&)> trace) { trace_ = std::move(trace); }

  private:
    OdbcRowWriter(const OdbcConnection& connection, ado::dataset::WriteTarget target,
                  int timeoutSeconds);
    // How a write reaches the table: in a transaction of its own with the row read again
    // locked, or as its one statement alone in autocommit, where no transaction is to be had.
    enum class Road { InTransaction, Alone };
    // Runs write on the road this table takes. Where the database refuses the table a
    // transaction before the write statement was sent, the table takes the road alone from
    // then on, on this connection, and write runs again on it.
    void Write(const std::function<void(Road)>& write);
    // The target with the statement forms of a road.
    ado::dataset::WriteTarget TargetOn(Road road) const;
    // The table, one text for the connection's memory of tables written alone.
    std::u16string TableKey() const;
    // Runs a write statement (in the current transaction, if any) under the statement time-out
    // with its own cancel; returns the driver's row count.
    SQLLEN ExecuteWrite(const ado::dataset::SqlStatement& s, const std::vector<TFieldDef>& fields);
    // Runs a statement that returns rows, through the fetch that fills a query's result.
    FetchedResult Fetch(const ado::dataset::SqlStatement& s, const std::vector<TFieldDef>& fields);
    // The table's columns of a fetched row into their fields of values; false where the result
    // does not have them as the fields do.
    bool RowOf(const FetchedResult& result, int row, const std::vector<TFieldDef>& fields,
               std::vector<TValue>* values) const;
    // Reads the row of original again, with RowLock::ForChange locked where the database can;
    // fails with notLocated unless exactly one row is found and it holds original in every
    // column marked in compare.
    void CheckUnchanged(const std::vector<TFieldDef>& fields, const std::vector<TValue>& original,
                        const std::vector<bool>& compare, ado::dataset::RowLock lock,
                        const char* notLocated);
    // The row as the database holds it after a write, or values where it cannot be read back.
    std::vector<TValue> ReadBack(const std::vector<TFieldDef>& fields, std::vector<TValue> values);
    // The value that the database generated for an auto-increment key just inserted.
    bool GeneratedKey(TValue* value);
    bool SetsHeldValues(const std::vector<TFieldDef>& fields, const std::vector<TValue>& original,
                        const std::vector<TValue>& values, const std::vector<bool>& changed) const;

    const OdbcConnection& connection_;
    ado::dataset::WriteTarget target_;
    int timeoutSeconds_;
    std::function<void(const std::u16string&)> trace_;
    bool sent_ = false;  // a write statement of the current write has run
};

// The failures of a change and of a delete that located no row, or more than one, and of an
// insert that did not add exactly one row.
extern const char* const kRowNotLocatedMessage;
extern const char* const kRowNotLocatedForDeleteMessage;
extern const char* const kRowNotInsertedMessage;

}  // namespace ado::odbc
