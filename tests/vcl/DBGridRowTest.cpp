// Rows in the grid: a changed or new row settled on a move, the indicator, the current cell,
// the model under edits, and a million rows.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>
#include <memory>

#include "tests/vcl/DBGridTest.h"

using namespace ado::dataset;

namespace {

// A dataset of many integer rows, built straight into its snapshot.
class BigDataSet : public TDataSet {
  public:
    explicit BigDataSet(int rows) : rows_(rows) {}
    // Closes while this class is still whole; once the base destructor runs, virtual calls no
    // longer reach the overrides here.
    ~BigDataSet() override { Close(); }

  protected:
    // Fills the snapshot column by column and ends each row. The snapshot's types and the field
    // definitions below must agree in number and order. ID is i + 1, so it equals the record
    // number, which the test uses to recognise the last row.
    void InternalOpen() override {
        auto snapshot = std::make_unique<Snapshot>(std::vector<TFieldType>{ftInteger, ftString});
        // Room for all rows is requested once, ahead of the loop that adds them.
        snapshot->Reserve(rows_);
        for (int i = 0; i < rows_; ++i) {
            snapshot->AppendInt(0, i + 1);
            snapshot->AppendText(1, u"row", 3);
            snapshot->EndRow();
        }
        // Hands the snapshot over; the local pointer is empty afterwards and must not be used
        // again.
        SetResult({Def(u"ID", ftInteger), Def(u"NAME", ftString, 3)}, std::move(snapshot));
    }

  private:
    int rows_;
};

}  // namespace

// Leaving a row settles it. A changed row is posted by the move and gives one update; an edit
// without a change is cancelled and gives none, so the writer still has one call at the end.
void DBGridTest::rowMoveSettlesChangedRow() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    f.ds.Edit();
    f.ds.Fields(1).SetValue(int64_t{99});
    // The grid shows the field's new value while the row is still in edit, before anything is
    // posted.
    QCOMPARE(f.Cell(0, 1), QString("99"));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("update"));
    QCOMPARE(f.Cell(0, 1), QString("99"));
    // An unchanged edit is cancelled by the move, nothing written.
    f.ds.Edit();
    // The fifth row by click, so the settling is tried with the mouse as well as with a key.
    f.Click(4, 0);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), 5);
    QCOMPARE(f.writer.calls.size(), size_t(1));
}

// The new row stands between the records with 10 and 20 in column A. Down must reach the 20 and Up
// the 10, whether the new row was posted or thrown away.
void DBGridTest::rowMoveFromNewRow_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wantValue");  // of column A in the row that becomes current
    QTest::newRow("untouched, down") << false << int(Qt::Key_Down) << 20;
    QTest::newRow("untouched, up") << false << int(Qt::Key_Up) << 10;
    QTest::newRow("posted, down") << true << int(Qt::Key_Down) << 20;
    QTest::newRow("posted, up") << true << int(Qt::Key_Up) << 10;
}

// Inserts above record 3 and leaves by key. The model has 6 rows while the new one is pending; a
// changed row is posted and keeps it at 6, an untouched one is cancelled and brings it back to 5.
void DBGridTest::rowMoveFromNewRow() {
    QFETCH(bool, changed);
    QFETCH(int, key);
    QFETCH(int, wantValue);
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    f.ds.SetRecNo(3);
    f.ds.Insert();
    QCOMPARE(f.Model()->rowCount(), 6);
    QCOMPARE(f.Model()->CurrentRow(), 2);
    QCOMPARE(f.Cell(2, 0), QString());
    QCOMPARE(f.Cell(3, 0), QString("20"));
    if (changed) f.ds.Fields(0).SetValue(int64_t{77});
    f.Key(key);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Model()->rowCount(), changed ? 6 : 5);
    QCOMPARE(f.ds.Fields(0).Value(), TValue(int64_t{wantValue}));
    // Grid rows count from zero and records from one. Going down from a posted row gives record 4
    // and row 3; from a cancelled one, record 3 and row 2.
    QCOMPARE(f.grid->currentIndex().row(), f.ds.RecNo() - 1);
    QCOMPARE(f.Cell(f.ds.RecNo() - 1, 0), QString::number(wantValue));
    QCOMPARE(f.writer.calls.size(), size_t(changed ? 1 : 0));
}

// When the database refuses the post, the move has to be given up: same record, same column, still
// in edit, with the typed value kept. It is tried with a key and with a click.
void DBGridTest::failedSettleKeepsRow() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    // Makes the second column current, so that a column that stayed can be told from one reset to
    // the first.
    f.Key(Qt::Key_Right);
    f.ds.Edit();
    f.ds.Fields(1).SetValue(int64_t{5});
    f.writer.failWith = "refused by the database";
    f.Key(Qt::Key_Down);
    QCOMPARE(TestApplication::Instance()->errors, QStringList{"refused by the database"});
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->currentIndex(), f.Model()->index(0, 1));
    // Aims at another row and another column at once; since the row cannot be left, neither may
    // change.
    f.Click(3, 0);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);  // the column stays too
    QCOMPARE(f.Cell(0, 1), QString("5"));
}

// Compares pictures of the indicator instead of testing for a given glyph. The closed grid gives
// the blank picture; browse, edit and insert must each differ from it and from one another.
void DBGridTest::indicatorGlyphPerState() {
    Fixture f;
    QHeaderView* indicator = f.grid->verticalHeader();
    // Brings the event-free picture of one row's indicator cell; the position is asked for on each
    // call, since sections change with the result.
    auto cell = [&](int row) {
        const int y = indicator->sectionViewportPosition(row);
        return indicator->viewport()->grab(QRect(0, y, 11, indicator->sectionSize(row))).toImage();
    };
    const QImage closed = cell(0);
    f.Open({Def(u"A", ftInteger)}, IntRows(3, 1));
    const QImage browse = cell(0);
    QCOMPARE(cell(1), closed);  // only the current row has a glyph
    f.ds.Edit();
    const QImage edit = cell(0);
    f.ds.Cancel();
    QCOMPARE(cell(0), browse);
    f.ds.Insert();
    const QImage insert = cell(0);
    f.ds.Cancel();
    QVERIFY(browse != closed);
    QVERIFY(edit != closed && edit != browse);
    QVERIFY(insert != closed && insert != browse && insert != edit);
    // The glyph follows the current row: the cell left behind is blank again, and the next shows
    // the browse picture.
    f.Key(Qt::Key_Down);
    QCOMPARE(cell(0), closed);
    QCOMPARE(cell(1), browse);
    f.Open({Def(u"A", ftInteger)}, {});
    QCOMPARE(cell(0), closed);  // an empty result has no current row
}

// Takes the same two cells with and without focus. The current cell must change and change back,
// while a cell in another row must look the same throughout.
void DBGridTest::currentCellHighlightedOnlyWithFocus() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(3, 2));
    QVERIFY(f.grid->hasFocus());
    auto image = [&](int row, int column) {
        return f.grid->viewport()
            ->grab(f.grid->visualRect(f.Model()->index(row, column)))
            .toImage();
    };
    const QImage focused = image(0, 0);
    const QImage other = image(1, 0);
    f.before->setFocus();
    QVERIFY(!f.grid->hasFocus());
    const QImage unfocused = image(0, 0);
    QVERIFY(focused != unfocused);
    QCOMPARE(image(1, 0), other);
    f.grid->setFocus();
    QCOMPARE(image(0, 0), focused);
}

// Runs inserts, appends, cancels, posts and deletes under Qt's model tester, which checks the
// model's signals and indexes and reports a breach as a test failure. The tester is attached
// before the open, so it follows the change from the closed layout too.
void DBGridTest::modelPassesTesterThroughEdits() {
    Fixture f;
    QAbstractItemModelTester tester(f.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.Open({Def(u"A", ftInteger), Def(u"B", ftString, 10)}, IntRows(4, 2));
    f.ds.SetRecNo(2);
    f.ds.Insert();
    f.ds.Fields(0).SetValue(int64_t{1});
    f.ds.Post();
    f.ds.Append();
    f.ds.Cancel();
    f.ds.Append();
    f.ds.Fields(0).SetValue(int64_t{2});
    f.ds.Post();
    f.ds.Last();
    f.ds.Delete();
    f.ds.First();
    f.ds.Delete();
    f.ds.Edit();
    f.ds.Fields(1).SetValue(std::u16string(u"x"));
    f.ds.Post();
    QCOMPARE(f.Model()->rowCount(), f.ds.RecordCount());
    // Four rows, plus one inserted and one appended, less the last and the first, make 4; the
    // cancelled append adds nothing.
    QCOMPARE(f.Model()->rowCount(), 4);
    f.ds.Close();
    f.Open({Def(u"A", ftInteger)}, IntRows(1, 1));
    // Deletes the only record. The model goes on showing one blank row, and the insert below takes
    // that row's place, so the count stays 1 throughout.
    f.ds.Delete();
    QCOMPARE(f.Model()->rowCount(), 1);
    f.ds.Insert();
    QCOMPARE(f.Model()->rowCount(), 1);
    f.ds.Cancel();
    f.ds.Close();
}

// Checks that a large result can be opened, walked to its end and closed. The dataset is declared
// before the source and the window, so it is destroyed after both.
void DBGridTest::millionRows() {
    BigDataSet big(1000000);
    TDataSource source;
    source.SetDataSet(&big);
    GridWindow w(&source);
    TDBGrid* grid = w.grid;
    big.Open();
    QCOMPARE(grid->GridModel()->rowCount(), 1000000);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(big.RecNo(), 1000000);
    QCOMPARE(grid->currentIndex().row(), 999999);
    const QModelIndex last = grid->GridModel()->index(999999, 0);
    // IDs start at 1, so the last row, index 999999, shows 1000000.
    QCOMPARE(last.data().toString(), QString("1000000"));
    // The last row must also have been scrolled into view, not just made current.
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(last)));
    QTest::keyClick(grid, Qt::Key_PageUp);
    // A page is as many records as the grid shows rows, so the expected record follows from the
    // grid's own count and not from a fixed height.
    QCOMPARE(big.RecNo(), 1000000 - grid->VisibleRowCount());
    big.Close();
    QCOMPARE(grid->GridModel()->rowCount(), 1);
}
