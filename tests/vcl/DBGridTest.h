/*
 * Supports grid tests that drive a real window with key and mouse events and read the outcome back
 * through the grid's model and header. A test fills the fixture's dataset through Open(), which
 * the data source passes on to the grid, then compares texts, widths or the beep count. The beep
 * counter, the application's error list and FormatSettings are global, so init() resets them
 * before each test function and each of its data rows.
 */
#pragma once

// The grid's test class, its slots spread over the files of DBGrid*Test.cpp, and what they share:
// a grid in a window over a memory dataset whose writer records what would be written.
#include <QHeaderView>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <utility>
#include <vector>

#include "ado/dataset/DataSource.h"
#include "base/FormatSettings.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/Beep.h"
#include "vcl/DBGrid.h"
#include "vcl/DBGridModel.h"

// Inline, so that every file including this header shares one counter; a static one would leave
// init() and the tests counting apart.
inline int beeps = 0;
inline void CountBeep() { ++beeps; }

// Cell values are r * 10 + c, so row 2, column 1 holds 21. They are distinct only up to ten
// columns: row 0, column 10 would equal row 1, column 0.
inline std::vector<std::vector<TValue>> IntRows(int count, int columns) {
    std::vector<std::vector<TValue>> rows;
    for (int r = 0; r < count; ++r) {
        std::vector<TValue> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row[size_t(c)].emplace<int64_t>(r * 10 + c);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The data objects outlive the window, as the window's components outlive its controls.
struct Fixture {
    TestDataSet ds;
    TDataSource source;
    RecordingWriter writer;
    GridWindow w{&source};
    // Copied from w, so these two must stay declared after it.
    QLineEdit* before = w.before;
    TDBGrid* grid = w.grid;

    Fixture() {
        source.SetDataSet(&ds);
        ds.SetWriter(&writer);
    }
    // Closes first, so a test can call it again with other columns.
    void Open(std::vector<TFieldDef> defs, std::vector<std::vector<TValue>> rows) {
        ds.Close();
        ds.SetData(std::move(defs), std::move(rows));
        ds.Open();
    }
    vcl::DBGridModel* Model() const { return grid->GridModel(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
    QString Title(int column) const {
        return Model()->headerData(column, Qt::Horizontal).toString();
    }
    int Width(int column) const { return grid->horizontalHeader()->sectionSize(column); }
    // Sent to the grid itself, whichever widget has the focus.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(grid, Qt::Key(key), mods);
    }
    // visualRect() is in viewport coordinates, hence the viewport as target; the cell must be
    // scrolled into view.
    void Click(int row, int column) {
        const QRect r = grid->visualRect(Model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
};

class DBGridTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        beeps = 0;
        vcl::SetBeepHook(&CountBeep);
        TestApplication::Instance()->errors.clear();
        FormatSettings = TFormatSettings{};
    }

    void closedLayoutAtStartAndAfterClose();
    void closedLayoutAfterALargeResult();
    void closedGridKeepsKeysAndFocus();
    void emptyResultShowsTitlesAndOneBlankRow();
    void verticalScrollBarFromTwoRows_data();
    void verticalScrollBarFromTwoRows();
    void columnOfEveryKind();
    void widthsFromDisplayWidthOrTitle();
    void secondOpenRebuildsColumns();
    void navigationKeys();
    void scrollBarMovesCurrentRecord();
    void horizontalScrollingByWholeColumns();
    void refusedWriteFromTheScrollBarRestoresTheView();
    void tabSkipsReadOnlyColumnsAndWraps();
    void clickMakesCellCurrent();
    void rowMoveSettlesChangedRow();
    void rowMoveFromNewRow_data();
    void rowMoveFromNewRow();
    void failedSettleKeepsRow();
    void indicatorGlyphPerState();
    void currentCellHighlightedOnlyWithFocus();
    void modelPassesTesterThroughEdits();
    void millionRows();
};
