#pragma once

// A row writer for tests without a database: records each write and answers with the row as
// stored; fails on demand.

#include <string>
#include <utility>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/RowWriter.h"

class RecordingWriter : public ado::dataset::RowWriter {
  public:
    struct Call {
        std::string op;  // "update", "insert" or "delete"
        std::vector<TValue> original;
        std::vector<TValue> values;
        std::vector<bool> changed;
    };

    std::vector<TValue> Update(const std::vector<TFieldDef>&, const std::vector<TValue>& original,
                               const std::vector<TValue>& values,
                               const std::vector<bool>& changed) override {
        Check();
        calls.push_back({"update", original, values, changed});
        return Stored(values);
    }
    ado::dataset::StoredRow Insert(const std::vector<TFieldDef>&, const std::vector<TValue>& values,
                                   const std::vector<bool>& changed) override {
        Check();
        calls.push_back({"insert", {}, values, changed});
        return {Inserted(values), known};
    }
    void Delete(const std::vector<TFieldDef>&, const std::vector<TValue>& original) override {
        Check();
        calls.push_back({"delete", original, {}, {}});
    }

    std::vector<Call> calls;
    std::string failWith;  // non-empty: the next writes fail with this message
    bool known = true;     // whether an inserted row could be read back

  protected:
    // The row as the database keeps it: as written, unless a test plays columns it computes.
    virtual std::vector<TValue> Stored(std::vector<TValue> row) { return row; }
    virtual std::vector<TValue> Inserted(std::vector<TValue> row) { return Stored(std::move(row)); }

  private:
    void Check() const {
        if (!failWith.empty()) throw EDatabaseError(failWith);
    }
};
