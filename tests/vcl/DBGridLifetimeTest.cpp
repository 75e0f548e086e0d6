// A grid and its data source destroyed in either order. The sanitizer build turns a touch of
// the one already gone into a failure.
#include <QTest>
#include <memory>

#include "ado/dataset/DataSource.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/DBGrid.h"
#include "vcl/DBGridModel.h"

using namespace ado::dataset;

class DBGridLifetimeTest : public QObject {
    Q_OBJECT

    static void Fill(MemoryDataSet& ds) {
        ds.SetData({Def(u"ID", ftInteger), Def(u"NAME", ftString, 8)},
                   {{int64_t{1}, std::u16string(u"a")}, {int64_t{2}, std::u16string(u"b")}});
    }

  private slots:
    // The grid outlives its data source: it is left without one and shows the closed layout.
    void dataSourceGoesFirst() {
        MemoryDataSet ds;
        Fill(ds);
        auto source = std::make_unique<TDataSource>();
        source->SetDataSet(&ds);
        ds.Open();
        GridWindow w(source.get());
        QCOMPARE(w.grid->GridModel()->rowCount(), 2);
        QTest::keyClick(w.grid, Qt::Key_Down);
        QCOMPARE(ds.RecNo(), 2);

        source.reset();
        QCOMPARE(w.grid->DataSource(), nullptr);
        QCOMPARE(w.grid->GridModel()->DataSource(), nullptr);
        QCOMPARE(w.grid->GridModel()->rowCount(), 1);
        QCOMPARE(w.grid->GridModel()->columnCount(), 1);
        // Keys, painting and the dataset's own moves reach nothing that is gone.
        QTest::keyClick(w.grid, Qt::Key_Up);
        QTest::keyClick(w.grid, Qt::Key_A);
        w.grid->repaint();
        ds.First();
        QCOMPARE(ds.RecNo(), 1);
        // A new data source can be given again.
        TDataSource again;
        again.SetDataSet(&ds);
        w.grid->SetDataSource(&again);
        QCOMPARE(w.grid->GridModel()->rowCount(), 2);
    }

    // The data source outlives the grid: it keeps no link to the grid and goes on working.
    void gridGoesFirst() {
        MemoryDataSet ds;
        Fill(ds);
        TDataSource source;
        source.SetDataSet(&ds);
        ds.Open();
        {
            GridWindow w(&source);
            QCOMPARE(source.Links().size(), size_t(1));
        }
        QVERIFY(source.Links().empty());
        ds.Next();
        ds.Close();
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
    }
};

int main(int argc, char** argv) {
    TestApplication app(argc, argv);
    DBGridLifetimeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DBGridLifetimeTest.moc"
