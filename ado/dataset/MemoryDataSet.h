#pragma once

#include <vector>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/RowWriter.h"

namespace ado::dataset {

// A dataset over rows held in memory, for views and tests that need no database. A writer, when
// set, receives the changes as the database would.
class MemoryDataSet : public TDataSet {
  public:
    ~MemoryDataSet() override { Close(); }

    void SetData(std::vector<TFieldDef> defs, std::vector<std::vector<TValue>> rows) {
        defs_ = std::move(defs);
        rows_ = std::move(rows);
    }
    void SetWriter(RowWriter* writer) { writer_ = writer; }

  protected:
    void InternalOpen() override {
        std::vector<TFieldType> kinds;
        for (const auto& d : defs_) kinds.push_back(d.DataType);
        auto snapshot = std::make_unique<ado::dataset::Snapshot>(kinds);
        for (const auto& row : rows_) {
            for (size_t c = 0; c < defs_.size(); ++c)
                snapshot->AppendValue(static_cast<int>(c), c < row.size() ? row[c] : TValue{});
            snapshot->EndRow();
        }
        SetResult(defs_, std::move(snapshot));
    }
    RowWriter* Writer() const override { return writer_; }

  private:
    std::vector<TFieldDef> defs_;
    std::vector<std::vector<TValue>> rows_;
    RowWriter* writer_ = nullptr;
};

}  // namespace ado::dataset
