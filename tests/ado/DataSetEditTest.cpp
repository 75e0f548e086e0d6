// A dataset that takes no changes, fields that take no values, and views told of each change of
// state, without a database.
#include <gtest/gtest.h>

#include <string>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/MemoryDataSet.h"
#include "tests/ado/DataSetEditFixture.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/RecordingWriter.h"

using namespace ado::dataset;

namespace {

using namespace datasetedit;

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
    MemoryDataSet ds;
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
