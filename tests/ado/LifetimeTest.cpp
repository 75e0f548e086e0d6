// The observer pairs of the data-access layer destroyed in either order: dataset and data
// source, data source and its links, connection and its queries. The sanitizer build turns a
// touch of the one already gone into a failure.

#include <memory>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DataSource.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/MemoryDataSet.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/FieldDefs.h"

using namespace ado::dataset;

namespace {

// Notes what it hears, with the state its data source shows at that moment.
class NoteLink : public TDataLink {
  public:
    std::vector<std::string> heard;
    void ActiveChanged() override { heard.push_back(State("active")); }
    void DataSetChanged() override { heard.push_back(State("records")); }
    void EditingChanged() override { heard.push_back(State("editing")); }
    void DataSourceChanged() override {
        heard.push_back(DataSource() == nullptr ? "source:none" : "source");
    }

  private:
    std::string State(const char* what) const {
        const TDataSetState s = DataSource() != nullptr ? DataSource()->State() : dsInactive;
        return std::string(what) + ":" + (s == dsInactive ? "closed" : "open");
    }
};

std::unique_ptr<MemoryDataSet> OneRowDataSet() {
    auto ds = std::make_unique<MemoryDataSet>();
    ds->SetData({Def(u"ID", ftInteger)}, {{int64_t{1}}});
    return ds;
}

TEST(Lifetime, DataSourceGoesBeforeItsLinks) {
    auto ds = OneRowDataSet();
    NoteLink link;
    {
        TDataSource source;
        source.SetDataSet(ds.get());
        link.SetDataSource(&source);
        EXPECT_EQ(source.Links(), std::vector<TDataLink*>{&link});
        ds->Open();
        link.heard.clear();
    }
    // Told, and left without one: nothing it calls reaches the freed data source.
    EXPECT_EQ(link.heard, std::vector<std::string>{"source:none"});
    EXPECT_EQ(link.DataSource(), nullptr);
    // The dataset no longer reaches the link either.
    ds->Close();
    ds->Open();
    EXPECT_EQ(link.heard.size(), 1u);
}

TEST(Lifetime, LinkGoesBeforeItsDataSource) {
    auto ds = OneRowDataSet();
    TDataSource source;
    source.SetDataSet(ds.get());
    NoteLink stays;
    source.AddLink(&stays);
    {
        NoteLink gone;
        source.AddLink(&gone);
        EXPECT_EQ(gone.DataSource(), &source);
        EXPECT_EQ(source.Links().size(), 2u);
    }
    EXPECT_EQ(source.Links(), std::vector<TDataLink*>{&stays});
    stays.heard.clear();
    ds->Open();
    EXPECT_EQ(stays.heard, std::vector<std::string>{"active:open"});
}

TEST(Lifetime, LinkMovesBetweenDataSources) {
    auto ds = OneRowDataSet();
    TDataSource first, second;
    first.SetDataSet(ds.get());
    NoteLink link;
    first.AddLink(&link);
    second.AddLink(&link);
    EXPECT_TRUE(first.Links().empty());
    EXPECT_EQ(second.Links(), std::vector<TDataLink*>{&link});
    EXPECT_EQ(link.DataSource(), &second);
    link.heard.clear();
    ds->Open();  // heard only through the data source it is with
    EXPECT_TRUE(link.heard.empty());
    second.RemoveLink(&link);
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_TRUE(second.Links().empty());
}

TEST(Lifetime, DataSetGoesBeforeItsDataSource) {
    TDataSource source;
    NoteLink link;
    source.AddLink(&link);
    {
        auto ds = OneRowDataSet();
        source.SetDataSet(ds.get());
        ds->Open();
        link.heard.clear();
    }
    // The views hear that there is nothing to show any more.
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(source.State(), dsInactive);
    ASSERT_FALSE(link.heard.empty());
    for (const std::string& h : link.heard) EXPECT_EQ(h, "active:closed");
}

TEST(Lifetime, DataSourceGoesBeforeItsDataSet) {
    auto ds = OneRowDataSet();
    {
        TDataSource source;
        source.SetDataSet(ds.get());
        ds->Open();
    }
    // Notifications find no data source to call.
    ds->Next();
    ds->First();
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 1);
}

// Without a database: the query never opens, but either order of destruction must leave no
// pointer to the one already gone.
TEST(Lifetime, ConnectionGoesBeforeItsClosedQuery) {
    TADOQuery query;
    {
        TADOConnection connection;
        query.SetConnection(&connection);
    }
    EXPECT_EQ(query.Connection(), nullptr);
    EXPECT_THROW(query.Open(), EDatabaseError);
}

TEST(Lifetime, QueryGoesBeforeItsConnection) {
    TADOConnection connection;
    {
        TADOQuery query;
        query.SetConnection(&connection);
    }
    TADOQuery other;
    other.SetConnection(&connection);
    connection.Close();
    EXPECT_EQ(other.Connection(), &connection);
}

class LifetimeDb : public ::testing::TestWithParam<dbtest::Backend> {
  protected:
    void SetUp() override {
        b = GetParam();
        SKIP_UNLESS_AVAILABLE(b);
    }
    static void OpenOn(TADOConnection& connection, TADOQuery& query, const dbtest::Backend& b) {
        connection.SetConnectionString(AnsiToWide(b.OdbcText()));
        connection.Open();
        query.SetConnection(&connection);
        query.SQL().Add("select 1 as one");
        query.Open();
    }
    dbtest::Backend b;
};

// An open query whose connection goes: closed, its views told, and it cannot open again.
TEST_P(LifetimeDb, ConnectionGoesBeforeItsOpenQuery) {
    TADOQuery query;
    TDataSource source;
    source.SetDataSet(&query);
    NoteLink link;
    source.AddLink(&link);
    {
        TADOConnection connection;
        OpenOn(connection, query, b);
        ASSERT_TRUE(query.Active());
        link.heard.clear();
    }
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.Connection(), nullptr);
    EXPECT_EQ(link.heard, std::vector<std::string>{"active:closed"});
    EXPECT_EQ(source.DataSet(), &query);
    EXPECT_THROW(query.Open(), EDatabaseError);
}

TEST_P(LifetimeDb, OpenQueryGoesBeforeItsConnection) {
    TADOConnection connection;
    {
        TADOQuery query;
        OpenOn(connection, query, b);
        ASSERT_TRUE(query.Active());
    }
    // The connection still works for a query of its own.
    TADOQuery again;
    again.SetConnection(&connection);
    again.SQL().Add("select 2 as two");
    again.Open();
    EXPECT_EQ(again.Fields(0).Value(), TValue(int64_t{2}));
    connection.Close();
    EXPECT_FALSE(again.Active());
}

INSTANTIATE_TEST_SUITE_P(Backends, LifetimeDb, ::testing::ValuesIn(dbtest::Backends()),
                         dbtest::BackendName);

}  // namespace
