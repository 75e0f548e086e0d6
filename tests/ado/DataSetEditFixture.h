#pragma once

// A memory dataset in editing, with a writer that records what it was asked to write and views
// holding editor text: the setting of the dataset editing tests.
#include <string>
#include <utility>
#include <vector>

#include "ado/dataset/DataSource.h"
#include "ado/dataset/MemoryDataSet.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/RecordingWriter.h"
#include "tests/support/ShowValue.h"

namespace datasetedit {

inline std::string ShowRow(const std::vector<TValue>& row) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + ShowValue(row[i]);
    return out;
}

inline std::string ShowChanged(const std::vector<bool>& changed) {
    std::string out;
    for (bool c : changed) out += c ? 'x' : '-';
    return out;
}

const char* const kRefused = "refused by the database";

// The third column plays a value that the database computes (a version stamp), the first one
// that it generates on insert, so that the test sees whether the dataset keeps what the writer
// returns.
class StampingWriter : public RecordingWriter {
  protected:
    std::vector<TValue> Stored(std::vector<TValue> row) override {
        row[2] = int64_t{++stamp_};
        return row;
    }
    std::vector<TValue> Inserted(std::vector<TValue> row) override {
        row = Stored(std::move(row));
        if (ado::dataset::IsNullValue(row[0])) row[0] = int64_t{99};  // auto-increment
        return row;
    }

  private:
    int stamp_ = 0;
};

// A view with editor text not yet written into its field.
class PendingLink : public TDataLink {
  public:
    PendingLink(TDataSet& ds, int field) : ds_(ds), field_(field) {}
    void Type(std::u16string text) { pending_ = std::move(text), has_ = true; }
    void UpdateData() override {
        if (!has_) return;
        ds_.Fields(field_).SetText(pending_);  // may throw; the editor keeps its text then
        has_ = false;
    }

  private:
    TDataSet& ds_;
    int field_;
    std::u16string pending_;
    bool has_ = false;
};

struct Fixture {
    ado::dataset::MemoryDataSet ds;
    StampingWriter writer;
    // Views outlive the data source, which tells them when it goes.
    PendingLink nameEditor{ds, 1};
    PendingLink idEditor{ds, 0};
    TDataSource source;

    explicit Fixture(int rows, bool writable = true) {
        std::vector<std::vector<TValue>> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back(
                {int64_t{i}, std::u16string(1, static_cast<char16_t>(u'a' + i - 1)), int64_t{0}});
        ds.SetData({Def(u"ID", ftInteger), Def(u"NAME", ftString, 10), Def(u"STAMP", ftInteger)},
                   std::move(data));
        if (writable) ds.SetWriter(&writer);
        source.SetDataSet(&ds);
        source.AddLink(&nameEditor);
        source.AddLink(&idEditor);
        ds.Open();
    }

    void Set(int field, const char16_t* text) { ds.Fields(field).SetValue(std::u16string(text)); }

    std::string Rows() const {
        std::string out;
        const ado::dataset::Snapshot* s = ds.Result();
        for (int r = 0; r < s->RowCount(); ++r) {
            std::vector<TValue> row;
            for (int c = 0; c < s->ColumnCount(); ++c) row.push_back(s->Value(c, r));
            out += (r ? " " : "") + ShowRow(row);
        }
        return out;
    }
    std::string Log() const {
        std::string out;
        for (const auto& c : writer.calls) {
            const std::string l =
                c.op == "update" ? "U " + ShowRow(c.original) + ">" + ShowRow(c.values) + " " +
                                       ShowChanged(c.changed)
                : c.op == "insert" ? "I " + ShowRow(c.values) + " " + ShowChanged(c.changed)
                                   : "D " + ShowRow(c.original);
            out += (out.empty() ? "" : "; ") + l;
        }
        return out;
    }
};

}  // namespace datasetedit
