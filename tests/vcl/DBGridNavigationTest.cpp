// Moving about the grid: keys, scroll bars, the wheel and clicks.
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "tests/support/Waits.h"
#include "tests/vcl/DBGridTest.h"

// Runs the keys as one chain: each step starts where the one before it ended, so a step inserted
// or removed shifts what the later ones must expect.
void DBGridTest::navigationKeys() {
    Fixture f;
    // The fixture comes with a writer; taking it away before Open() makes the result read-only.
    f.ds.SetWriter(nullptr);  // read-only: Down on the last row appends nothing
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger), Def(u"C", ftInteger), Def(u"D", ftInteger)},
           IntRows(100, 4));
    // Measured and not fixed, since the number of rows that fit depends on the font and the style.
    const int page = f.grid->VisibleRowCount();
    // The bounds keep the table valid: a page has to be longer than the step from record 2 back to
    // 1, and 2 + page must stay well inside the 100 rows.
    QVERIFY(page > 3 && page < 20);
    // Three places have to agree on the position: the dataset, the grid's selected column and the
    // view's current index. RecNo() counts from 1 and model rows from 0, hence the minus one.
    auto at = [&](int recNo, int column) {
        return f.ds.RecNo() == recNo && f.grid->SelectedIndex() == column &&
               f.grid->currentIndex() == f.Model()->index(recNo - 1, column);
    };
    QVERIFY(at(1, 0));
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int recNo;
        int column;
    };
    // With a page of 10, PageDown goes from record 2 to 12 and PageUp back to 2; the next PageUp
    // would pass the start and stops at 1. Ctrl+End moves to the last column as well, while
    // Ctrl+PageDown goes to record 100 and keeps the column.
    const std::vector<Step> steps = {
        {Qt::Key_Up, Qt::NoModifier, 1, 0},
        {Qt::Key_Down, Qt::NoModifier, 2, 0},
        {Qt::Key_Right, Qt::NoModifier, 2, 1},
        {Qt::Key_End, Qt::NoModifier, 2, 3},
        {Qt::Key_Right, Qt::NoModifier, 2, 3},
        {Qt::Key_Home, Qt::NoModifier, 2, 0},
        {Qt::Key_Left, Qt::NoModifier, 2, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 2 + page, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 2, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 0},
        {Qt::Key_End, Qt::ControlModifier, 100, 3},
        {Qt::Key_Down, Qt::NoModifier, 100, 3},
        {Qt::Key_PageDown, Qt::NoModifier, 100, 3},
        {Qt::Key_Home, Qt::ControlModifier, 1, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 100, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
        {Qt::Key_Right, Qt::ControlModifier, 1, 3},
        {Qt::Key_Left, Qt::ControlModifier, 1, 0},
    };
    for (const Step& s : steps) {
        f.Key(s.key, s.mods);
        // All steps share this one check, so the message has to name the key and both positions.
        QVERIFY2(at(s.recNo, s.column), qPrintable(QString("key %1: at %2/%3, want %4/%5")
                                                       .arg(s.key, 0, 16)
                                                       .arg(f.ds.RecNo())
                                                       .arg(f.grid->SelectedIndex())
                                                       .arg(s.recNo)
                                                       .arg(s.column)));
    }
    // The current row is kept in view.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    // After the jump to record 100 the whole cell must lie inside the viewport, not just a part of
    // it.
    QVERIFY(f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex())));
    QVERIFY(TestApplication::Instance()->errors.isEmpty());
}

namespace {

// A point inside one part of a scroll bar, as the style draws it.
QPoint PartOf(QScrollBar* bar, QStyle::SubControl part) {
    // The style works out the parts from the option alone, so range, position and page have to be
    // copied from the bar first; a missing one would move the thumb and with it the trough on
    // either side. QScrollBar's own initStyleOption() is protected, hence the copying by hand.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // Position and value differ while the thumb is dragged without tracking, so each is taken from
    // its own getter.
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // A style may read the direction from this state flag and not from the orientation field, so
    // both are set.
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    // The centre in the bar's own coordinates, good for the bar's present state only: once the
    // thumb has moved, the point has to be asked for again.
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

}  // namespace

// Takes the record through arrows, trough, thumb, keys and wheel in one chain, and after each
// checks record, bar, column and visibility together.
void DBGridTest::scrollBarMovesCurrentRecord() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(100, 2));
    // Leaves the first column, so that at() would notice a bar move that also changed the column.
    f.Key(Qt::Key_Right);
    QScrollBar* bar = f.grid->VertScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(!f.grid->verticalScrollBar()->isVisible());  // the view's own bar is never shown
    const int page = f.grid->VisibleRowCount();
    QCOMPARE(bar->minimum(), 0);
    // The bar counts records and not pixels: 100 records give the positions 0 to 99.
    QCOMPARE(bar->maximum(), 99);
    QCOMPARE(bar->pageStep(), page);
    auto inView = [&] {
        return f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex()));
    };
    // Where the current record is, the bar is, however it got there.
    auto at = [&](int recNo) {
        // RecNo() starts at 1 and the bar at 0, so record 1 stands at bar value 0.
        return f.ds.RecNo() == recNo && bar->value() == recNo - 1 && inView() &&
               f.grid->SelectedIndex() == 1;
    };
    auto where = [&] { return QString("record %1, bar %2").arg(f.ds.RecNo()).arg(bar->value()); };
    QVERIFY2(at(1), qPrintable(where()));

    // The arrows and the trough step the current record, by one and by a page.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddLine));
    QVERIFY2(at(2), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddPage));
    // From record 2 by a page: with a page of 10, record 12. The arrow back up then gives 11,
    // which is 1 + page.
    QVERIFY2(at(2 + page), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarSubLine));
    QVERIFY2(at(1 + page), qPrintable(where()));

    // Dragging the thumb moves nothing until it is let go; then its record becomes current.
    const QPoint thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    // The lowest pixel of the bar, past any place the thumb's centre can reach, so the drag ends
    // at the maximum.
    const QPoint bottom(thumb.x(), bar->height() - 1);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseMove(bar, QPoint(thumb.x(), (thumb.y() + bottom.y()) / 2));
    QTest::mouseMove(bar, bottom);
    // Still the record reached by the last arrow click, although the thumb has been dragged to the
    // end.
    QCOMPARE(f.ds.RecNo(), 1 + page);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bottom);
    QVERIFY2(at(100), qPrintable(where()));
    // The top row is whole, the last row too; what is left below it stays blank.
    const int top = f.grid->rowAt(0);
    // Position 0 means that the top row begins exactly at the viewport's edge. The check after it
    // wants the bottom of row 99, the last record, inside as well.
    QCOMPARE(f.grid->rowViewportPosition(top), 0);
    QVERIFY(f.grid->rowViewportPosition(99) + f.grid->rowHeight(99) <=
            f.grid->viewport()->height());

    // Keys and the wheel move the bar with the record.
    f.Key(Qt::Key_PageUp);
    // One page back from record 100; with a page of 10, record 90.
    QVERIFY2(at(100 - page), qPrintable(where()));
    f.Key(Qt::Key_PageUp, Qt::ControlModifier);
    QVERIFY2(at(1), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarSubLine));
    QVERIFY2(at(1), qPrintable(where()));  // nothing above the first
    // A negative angle delta turns the wheel towards the user. Two notches move two records, from
    // 1 to 3, so a notch is worth one record and not the several lines a plain view would scroll.
    QWheelEvent down(QPointF(20, 20), f.grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                     QPoint(0, -2 * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events.
    QApplication::sendEvent(f.grid->viewport(), &down);
    QVERIFY2(at(3), qPrintable(where()));
    QVERIFY(TestApplication::Instance()->errors.isEmpty());

    // The row being inserted counts as a row.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    // The fixture's writer is in place here, so Down on the last row starts a new one.
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsInsert);
    // 100 records and the row being inserted make 101 positions, 0 to 100, and the bar stands on
    // the last.
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 100);
}

// The columns scroll by whole columns: the first one shown starts at the indicator.
void DBGridTest::horizontalScrollingByWholeColumns() {
    Fixture f;
    std::vector<TFieldDef> defs;
    for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F"})
        defs.push_back(Def(name, ftString, 23));
    // No data is passed: the six columns alone are too wide for the window and bring up the bar.
    f.Open(defs, {});
    QScrollBar* bar = f.grid->horizontalScrollBar();
    // The bar may appear only once the layout has been worked through in the event loop, so this
    // waits for it.
    QTRY_VERIFY(bar->isVisible());
    auto flush = [&] {
        // columnAt(0) names the column under the left edge, or -1 if there is none. If that column
        // also begins at 0, nothing of it is cut off.
        const int first = f.grid->columnAt(0);
        return first >= 0 && f.grid->columnViewportPosition(first) == 0;
    };
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddLine));
    // One click on the arrow moves by exactly one column, so the second column is now at the edge.
    QCOMPARE(f.grid->columnAt(0), 1);
    QVERIFY(flush());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddPage));
    // How many columns make a page depends on the window's width, so only the alignment is
    // checked.
    QVERIFY(flush());
    // Moving the cell brings its column in whole, and again no part column by the indicator.
    f.Key(Qt::Key_Home);
    QCOMPARE(f.grid->columnAt(0), 0);
    QVERIFY(flush());
    f.Key(Qt::Key_End);
    QVERIFY(flush());
    const QRect last = f.grid->visualRect(f.Model()->index(0, 5));
    // The cell's last pixel on the right may fall outside the viewport; the rest has to be
    // visible.
    QVERIFY(f.grid->viewport()->rect().contains(last.adjusted(0, 0, -1, 0)));
    // A drag of the column's width by pixels still lands on a column's edge.
    f.grid->horizontalHeader()->resizeSection(2, 333);
    // Walks through each value the bar can take, with one column now 333 pixels wide, and reports
    // the value at which a column would be cut.
    for (int v = bar->minimum(); v <= bar->maximum(); ++v) {
        bar->setValue(v);
        QVERIFY2(flush(), qPrintable(QString::number(v)));
    }
}

// A write refused during a move from the scroll bar: the failure reaches the message loop from
// a queued call, the rows and the bar stay where they were, the row stays in editing.
void DBGridTest::refusedWriteFromTheScrollBarRestoresTheView() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(100, 2));
    QScrollBar* bar = f.grid->VertScrollBar();
    // Two different bars: `bar` stands at the current record, while `rows` is the view's own
    // hidden one, whose value tells how far the rows are scrolled. A refused move must leave both
    // alone.
    QScrollBar* rows = f.grid->verticalScrollBar();
    f.Key(Qt::Key_Right);
    f.grid->setFocus();
    // Goes far enough down for the view to be scrolled, with records left on both sides: with a
    // page of 10 this is record 41 of 100. Otherwise a move up or down might have nowhere to go
    // and would prove nothing.
    for (int i = 0; i < 4; ++i) f.Key(Qt::Key_PageDown);
    const int recNo = f.ds.RecNo();
    const int top = rows->value();
    QVERIFY(top > 0);
    f.Key(Qt::Key_F2);
    // F2 selected the old value, so the 7 replaces it and puts the dataset into editing. The
    // change stays pending through all the moves below.
    QTest::keyClicks(f.grid->InplaceEditor(), "7");
    QCOMPARE(f.ds.State(), dsEdit);
    // Set after the edit has begun and left in place for the whole loop, so each move meets the
    // same refusal.
    f.writer.failWith = "refused by the database";
    // The whole state in one check: record, editing state, scroll position, bar, column, and the
    // open editor with its text.
    auto unmoved = [&] {
        return f.ds.RecNo() == recNo && f.ds.State() == dsEdit && rows->value() == top &&
               bar->value() == recNo - 1 && f.grid->SelectedIndex() == 1 && f.grid->EditorMode() &&
               f.grid->InplaceEditor()->text() == "7";
    };
    auto state = [&] {
        return QString("record %1 (want %2), top %3 (want %4), bar %5, errors %6")
            .arg(f.ds.RecNo())
            .arg(recNo)
            .arg(rows->value())
            .arg(top)
            .arg(bar->value())
            .arg(TestApplication::Instance()->errors.join("|"));
    };
    // The name goes into the failure message, and the action is stored so that one loop can treat
    // all the moves alike.
    struct Move {
        const char* how;
        std::function<void()> run;
    };
    // Found once, before any move. It stays right for the drag later in the list only because each
    // refused move puts the bar back.
    const QPoint thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    const std::vector<Move> moves = {
        {"arrow",
         [&] {
             // The point is worked out when the move runs, not when the list is built.
             QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
         }},
        {"trough",
         [&] {
             QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarSubPage));
         }},
        {"thumb to the top",
         [&] {
             // A whole drag from the thumb to the top end; by the rule checked in
             // scrollBarMovesCurrentRecord() it is the release that asks for the record.
             QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
             QTest::mouseMove(bar, QPoint(thumb.x(), 1));
             QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.x(), 1));
         }},
        {"to the end", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"wheel",
         [&] {
             // A positive delta turns the wheel away from the user, one notch up.
             QWheelEvent up(QPointF(20, 20), f.grid->viewport()->mapToGlobal(QPointF(20, 20)),
                            QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(f.grid->viewport(), &up);
         }},
    };
    for (const Move& m : moves) {
        // Emptied for each move, so that the exact comparison below proves one error from this
        // move and none left over from the last.
        TestApplication::Instance()->errors.clear();
        m.run();
        // The failure comes from a queued call, so nothing is in the list yet when run() returns;
        // the loop has to turn first.
        QVERIFY(testwait::EventuallyInLoop(
            [] { return !TestApplication::Instance()->errors.isEmpty(); }));
        QVERIFY(testwait::Settled());  // and no second one
        QCOMPARE(TestApplication::Instance()->errors, QStringList{"refused by the database"});
        QVERIFY2(unmoved(), qPrintable(QString(m.how) + ": " + state()));
        QVERIFY(f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex())));
    }
    // The focus may come back later than the error, hence another wait. The user can then correct
    // the text at once.
    QTRY_COMPARE(QApplication::focusWidget(), f.grid->InplaceEditor());

    // Accepted, the same bar moves on.
    f.writer.failWith.clear();
    TestApplication::Instance()->errors.clear();
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
    // The pending row is posted by this single click, and only then does the record move on.
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), recNo + 1);
    // The record is now recNo + 1, and the bar stands one below that.
    QCOMPARE(bar->value(), recNo);
    QVERIFY(TestApplication::Instance()->errors.isEmpty());
}

// Of the five columns Tab may stop only at A and B, indexes 1 and 3: ID is auto-increment, CALC is
// read-only and M is a memo.
void DBGridTest::tabSkipsReadOnlyColumnsAndWraps() {
    Fixture f;
    // The whole result is read-only now, yet Tab still tells the columns apart, so the skipping
    // goes by the fields and not by the result.
    f.ds.SetWriter(nullptr);
    TFieldDef id = Def(u"ID", ftInteger);
    id.AutoIncrement = true;
    TFieldDef calc = Def(u"CALC", ftInteger);
    calc.ReadOnly = true;
    f.Open({id, Def(u"A", ftInteger), calc, Def(u"B", ftInteger), Def(u"M", ftMemo)},
           IntRows(3, 5));
    // The starting cell is one that Tab itself would skip; it only has to be left correctly.
    QCOMPARE(f.grid->SelectedIndex(), 0);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.grid->SelectedIndex(), 3);
    f.Key(Qt::Key_Tab);  // wraps to the next row
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    f.Key(Qt::Key_Backtab);  // wraps back
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 3);
    f.Key(Qt::Key_Backtab);
    // The first Backtab went from B to A. This one has no earlier row to wrap to, so the cell
    // stays and the focus does not leave the grid either.
    f.Key(Qt::Key_Backtab);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    QVERIFY(f.grid->hasFocus());
    f.Key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End stopped at M in the last row. No stop is left after it, so Tab must neither leave
    // record 3 nor hand the focus to the next widget.
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.ds.RecNo(), 3);
    QVERIFY(f.grid->hasFocus());
}

void DBGridTest::clickMakesCellCurrent() {
    Fixture f;
    // Six rows only, so that blank space is left under the last one for the final click.
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger), Def(u"C", ftInteger)}, IntRows(6, 3));
    // The focus is put elsewhere first, to show that the click itself brings it to the grid.
    f.before->setFocus();
    f.Click(3, 2);
    QVERIFY(f.grid->hasFocus());
    // Rows are clicked by an index from 0, so row 3 is record 4.
    QCOMPARE(f.ds.RecNo(), 4);
    QCOMPARE(f.grid->SelectedIndex(), 2);
    f.Click(0, 1);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    // Below the last row: nothing.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, f.grid->viewport()->height() - 2));
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
}
