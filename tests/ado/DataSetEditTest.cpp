// Editing states of a dataset without a database: a memory dataset and a writer that records
// what it was asked to write.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ado/dataset/DataSource.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/MemoryDataSet.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/RecordingWriter.h"
#include "tests/support/ShowValue.h"
#include "text/Cp950.h"

namespace {

std::string ShowRow(const std::vector<TValue>& row) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + ShowValue(row[i]);
    return out;
}

std::string ShowChanged(const std::vector<bool>& changed) {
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
        if (IsNullValue(row[0])) row[0] = int64_t{99};  // auto-increment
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
    TMemoryDataSet ds;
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
        const TSnapshot* s = ds.Snapshot();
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

struct Transition {
    const char* name;
    int rows;
    std::function<void(Fixture&)> act;  // the last step may throw
    const char* error;                  // substring of the failure, "" for none
    TDataSetState state;
    int recNo;
    bool modified;
    const char* current;  // current row with the edit buffer applied
    const char* stored;   // the snapshot's rows
    const char* writes;
};

// Failure messages name the case rather than dump its bytes (ctest names it by TestName).
void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

const std::vector<Transition>& Transitions() {
    static const std::vector<Transition> cases = {
        {"edit, change, post writes and keeps what the writer returns", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:2,text:x,int:1",
         "int:1,text:a,int:0 int:2,text:x,int:1 int:3,text:c,int:0",
         "U int:2,text:b,int:0>int:2,text:x,int:0 -x-"},
        {"edit and post without a change writes nothing", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel restores the row", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Cancel();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a change is held apart until posted", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
         },
         "", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"edit on an empty result starts a new row", 0, [](Fixture& f) { f.ds.Edit(); }, "",
         dsInsert, 1, false, "null,null,null", "", ""},
        {"a new row in an empty result is written", 0,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:99,text:n,int:1", "int:99,text:n,int:1",
         "I null,text:n,null -x-"},
        {"insert stands above the current row and is written there", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:99,text:n,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "I null,text:n,null -x-"},
        {"append goes after the last row", 3,
         [](Fixture& f) {
             f.ds.Append();
             f.Set(1, u"n");
             f.ds.Post();
         },
         "", dsBrowse, 4, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0 int:99,text:n,int:1",
         "I null,text:n,null -x-"},
        {"while appending the new row is at the end", 3, [](Fixture& f) { f.ds.Append(); }, "",
         dsInsert, 4, false, "null,null,null",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel of an insert returns to the row it stood before", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Cancel();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel of an append returns to the last row", 3,
         [](Fixture& f) {
             f.ds.Append();
             f.ds.Cancel();
         },
         "", dsBrowse, 3, false, "int:3,text:c,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a move drops an untouched new row", 3,
         [](Fixture& f) {
             f.ds.Last();
             f.ds.Insert();
             f.ds.Prior();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"an explicit post writes an untouched new row", 1,
         [](Fixture& f) {
             f.ds.Append();
             f.ds.Post();
         },
         "", dsBrowse, 2, false, "int:99,null,int:1", "int:1,text:a,int:0 int:99,null,int:1",
         "I null,null,null ---"},
        {"a move posts a changed row first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:x,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:x,int:0 -x-"},
        {"a move cancels an unchanged row", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.ds.Last();
         },
         "", dsBrowse, 3, false, "int:3,text:c,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"insert posts a changed row first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Insert();
         },
         "", dsInsert, 1, false, "null,null,null",
         "int:1,text:x,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:x,int:0 -x-"},
        {"a refused update leaves state, buffer and row", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             f.ds.Post();
         },
         "refused", dsEdit, 2, true, "int:2,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused update stops the move", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             f.ds.Next();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused update stops an append", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             f.ds.Append();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused insert keeps the new row", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.writer.failWith = kRefused;
             f.ds.Post();
         },
         "refused", dsInsert, 2, true, "null,text:n,null",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"delete removes the row and the next becomes current", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:3,text:c,int:0", "int:1,text:a,int:0 int:3,text:c,int:0",
         "D int:2,text:b,int:0"},
        {"delete of the last row makes the new last current", 3,
         [](Fixture& f) {
             f.ds.Last();
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0", "int:1,text:a,int:0 int:2,text:b,int:0",
         "D int:3,text:c,int:0"},
        {"delete of the only row leaves an empty result", 1, [](Fixture& f) { f.ds.Delete(); }, "",
         dsBrowse, 0, false, "null,null,null", "", "D int:1,text:a,int:0"},
        {"delete while editing locates the row by what was read", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Delete();
         },
         "", dsBrowse, 1, false, "int:2,text:b,int:0", "int:2,text:b,int:0 int:3,text:c,int:0",
         "D int:1,text:a,int:0"},
        {"delete while inserting drops the new row unwritten", 3,
         [](Fixture& f) {
             f.ds.Next();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Delete();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a refused delete keeps the row and the edit", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.writer.failWith = kRefused;
             f.ds.Delete();
         },
         "refused", dsEdit, 1, true, "int:1,text:x,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a new row that could not be read back is not changed", 1,
         [](Fixture& f) {
             f.writer.known = false;
             f.ds.Append();
             f.Set(1, u"n");
             f.ds.Post();
             f.ds.Edit();
         },
         "could not be read back", dsBrowse, 2, false, "int:99,text:n,int:1",
         "int:1,text:a,int:0 int:99,text:n,int:1", "I null,text:n,null -x-"},
        {"nor deleted, while the rows around it are", 2,
         [](Fixture& f) {
             f.writer.known = false;
             f.ds.First();
             f.ds.Insert();
             f.Set(1, u"n");
             f.ds.Post();
             f.ds.Last();
             f.ds.Delete();
             f.ds.First();
             f.ds.Delete();
         },
         "could not be read back", dsBrowse, 1, false, "int:99,text:n,int:1",
         "int:99,text:n,int:1 int:1,text:a,int:0", "I null,text:n,null -x-; D int:2,text:b,int:0"},
        {"delete in an empty result fails", 0, [](Fixture& f) { f.ds.Delete(); }, "empty", dsBrowse,
         0, false, "null,null,null", "", ""},
        {"post writes the editor's pending text first", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.nameEditor.Type(u"typed");
             f.ds.Post();
         },
         "", dsBrowse, 1, false, "int:1,text:typed,int:1",
         "int:1,text:typed,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:typed,int:0 -x-"},
        {"a move writes the pending text and posts it", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.nameEditor.Type(u"typed");
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:typed,int:1 int:2,text:b,int:0 int:3,text:c,int:0",
         "U int:1,text:a,int:0>int:1,text:typed,int:0 -x-"},
        {"pending text that does not convert stops the move", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.idEditor.Type(u"abc");
             f.ds.Next();
         },
         "not a valid", dsEdit, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"cancel drops the pending text", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.nameEditor.Type(u"typed");
             f.ds.Cancel();
             f.ds.Next();
         },
         "", dsBrowse, 2, false, "int:2,text:b,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"a field is set only while editing", 3, [](Fixture& f) { f.Set(1, u"x"); },
         "not in edit or insert mode", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"closing drops a pending change unwritten", 3,
         [](Fixture& f) {
             f.ds.Edit();
             f.Set(1, u"x");
             f.ds.Close();
             f.ds.Open();
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source with AutoEdit puts the row into editing", 3,
         [](Fixture& f) { EXPECT_TRUE(f.source.Edit()); }, "", dsEdit, 1, false,
         "int:1,text:a,int:0", "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source without AutoEdit leaves the row alone", 3,
         [](Fixture& f) {
             f.source.SetAutoEdit(false);
             EXPECT_FALSE(f.source.Edit());
         },
         "", dsBrowse, 1, false, "int:1,text:a,int:0",
         "int:1,text:a,int:0 int:2,text:b,int:0 int:3,text:c,int:0", ""},
        {"data source with AutoEdit starts a new row in an empty result", 0,
         [](Fixture& f) { EXPECT_TRUE(f.source.Edit()); }, "", dsInsert, 1, false, "null,null,null",
         "", ""},
    };
    return cases;
}

// "a move posts a changed row first" -> "AMovePostsAChangedRowFirst"
std::string TestName(const char* text) {
    std::string out;
    bool upper = true;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

class DataSetTransitions : public testing::TestWithParam<Transition> {};

TEST_P(DataSetTransitions, EndsInExpectedState) {
    const Transition& t = GetParam();
    Fixture f(t.rows);
    std::string error;
    try {
        t.act(f);
    } catch (const EDatabaseError& e) {
        error = e.what();
    }
    if (*t.error == '\0')
        EXPECT_EQ(error, "");
    else
        EXPECT_NE(error.find(t.error), std::string::npos) << error;
    EXPECT_EQ(f.ds.State(), t.state);
    EXPECT_EQ(f.ds.RecNo(), t.recNo);
    EXPECT_EQ(f.ds.Modified(), t.modified);
    std::vector<TValue> current;
    for (int i = 0; i < f.ds.FieldCount(); ++i) current.push_back(f.ds.Fields(i).Value());
    EXPECT_EQ(ShowRow(current), t.current);
    EXPECT_EQ(f.Rows(), t.stored);
    EXPECT_EQ(f.Log(), t.writes);
}

INSTANTIATE_TEST_SUITE_P(All, DataSetTransitions, testing::ValuesIn(Transitions()),
                         [](const testing::TestParamInfo<Transition>& param) {
                             return TestName(param.param.name);
                         });

TEST(DataSetReadOnly, RefusesEveryChange) {
    Fixture f(2, /*writable=*/false);
    EXPECT_FALSE(f.ds.CanModify());
    for (auto op : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete})
        EXPECT_THROW((f.ds.*op)(), EDatabaseError);
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_FALSE(f.source.Edit());
    EXPECT_EQ(f.Rows(), "int:1,text:a,int:0 int:2,text:b,int:0");
}

TEST(DataSetReadOnly, ClosedDatasetCannotBeModified) {
    Fixture f(2);
    EXPECT_TRUE(f.ds.CanModify());
    f.ds.Close();
    EXPECT_FALSE(f.ds.CanModify());
    EXPECT_THROW(f.ds.Edit(), EDatabaseError);
}

TEST(DataSetFields, FieldsThatCannotBeEditedRefuseValues) {
    TMemoryDataSet ds;
    RecordingWriter writer;
    TFieldDef id = Def(u"ID", ftInteger);
    id.AutoIncrement = true;
    TFieldDef ro = Def(u"RO", ftInteger);
    ro.ReadOnly = true;
    ds.SetData({id, ro, Def(u"MEMO", ftMemo)}, {{int64_t{1}, int64_t{2}, std::u16string(u"m")}});
    ds.SetWriter(&writer);
    ds.Open();
    ds.Edit();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ds.Fields(i).CanModify());
        EXPECT_THROW(ds.Fields(i).SetValue(int64_t{5}), EDatabaseError);
    }
    EXPECT_FALSE(ds.Modified());
}

// Views hear of every change of state, and what they read then is the new state, so they can
// redraw the indicator.
TEST(DataSetNotifications, StateChangesReachTheLinks) {
    struct Indicator : TDataLink {
        std::string seen;
        void EditingChanged() override {
            static const char glyphs[] = {'-', '>', 'I', '*'};  // closed, browse, edit, insert
            seen += glyphs[DataSource()->State()];
        }
    } indicator;
    Fixture f(2);
    f.source.AddLink(&indicator);
    f.ds.Edit();
    f.Set(1, u"x");
    f.ds.Post();
    f.ds.Append();
    f.ds.Cancel();
    EXPECT_EQ(indicator.seen, "I>*>");
    f.writer.failWith = kRefused;
    f.ds.Edit();
    f.Set(1, u"y");
    EXPECT_THROW(f.ds.Post(), EDatabaseError);
    // The failed post changed nothing: still editing, and no view was told otherwise.
    EXPECT_EQ(indicator.seen, "I>*>I");
    EXPECT_EQ(f.ds.State(), dsEdit);
}

}  // namespace
