/*
 * Opens a memory dataset of three rows, moves through it and closes it, with each step building on
 * the one before.
 */
#include <gtest/gtest.h>

#include "ado/dataset/DataSource.h"
#include "ado/dataset/MemoryDataSet.h"
#include "tests/support/FieldDefs.h"

using namespace ado::dataset;

namespace {

TEST(DataSet, OpensOnFirstRowAndNavigates) {
    MemoryDataSet ds;
    ds.SetData({Def(u"ID", ftInteger)}, {{int64_t{1}}, {int64_t{2}}, {int64_t{3}}});
    ds.Open();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.Bof());
    // From row 1 only two rows lie ahead, so MoveBy(5) stops on row 3 and returns 2.
    EXPECT_EQ(ds.MoveBy(5), 2);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.Fields(0).Value(), TValue(int64_t{3}));
    ds.First();
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Close();
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_EQ(ds.FieldCount(), 0);
}

}  // namespace
