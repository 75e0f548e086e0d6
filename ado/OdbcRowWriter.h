#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/RowWriter.h"
#include "ado/StatementBuilder.h"

namespace ado {
class OdbcConnection;
}

// Writes the row changes of a result to its one base table with parameterised statements. Each
// write runs in its own transaction and is committed only when it touched exactly one row.
class TOdbcRowWriter : public TRowWriter {
  public:
    // The writer for a result with these fields, or null when the result cannot be changed (no
    // base table, or columns of several tables). Fields that are not columns of the base table
    // are marked read-only. Reads the primary key from the driver's catalog.
    static std::unique_ptr<TOdbcRowWriter> Create(const ado::OdbcConnection& connection,
                                                  std::vector<TFieldDef>& fields,
                                                  int timeoutSeconds);

    std::vector<TValue> Update(const std::vector<TFieldDef>& fields,
                               const std::vector<TValue>& original,
                               const std::vector<TValue>& values,
                               const std::vector<bool>& changed) override;
    std::vector<TValue> Insert(const std::vector<TFieldDef>& fields,
                               const std::vector<TValue>& values,
                               const std::vector<bool>& changed) override;
    void Delete(const std::vector<TFieldDef>& fields, const std::vector<TValue>& original) override;

    // Receives the text of the statements that write and read the row back (for diagnosis and
    // tests); not the catalog and generated-key look-ups.
    void SetTrace(std::function<void(const std::u16string&)> trace) { trace_ = std::move(trace); }

  private:
    TOdbcRowWriter(const ado::OdbcConnection& connection, TWriteTarget target, int timeoutSeconds);
    // Runs a write inside the current transaction; fails unless it affected exactly one row.
    void ExecuteOne(const TSqlStatement& s, const std::vector<TFieldDef>& fields);
    // The row as the database holds it after a write, or values where it cannot be read back.
    std::vector<TValue> ReadBack(const std::vector<TFieldDef>& fields, std::vector<TValue> values);
    // The value that the database generated for an auto-increment key just inserted.
    bool GeneratedKey(const TFieldDef& key, TValue* value);

    const ado::OdbcConnection& connection_;
    TWriteTarget target_;
    int timeoutSeconds_;
    std::u16string dbms_;
    std::function<void(const std::u16string&)> trace_;
};

// The failure of a write that located no row, or more than one.
extern const char* const kRowNotLocatedMessage;
