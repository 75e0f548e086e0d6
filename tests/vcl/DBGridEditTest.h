/*
 * Sets up a fresh grid window for a test and lets it act as a user would, by keys and clicks, then
 * reads the outcome at each stage: editor text, field value, displayed cell and recorded write.
 * Keys go to whichever widget has the focus, so the same helper drives the grid and then the
 * editor it opens. The beep counter, the application's error list and FormatSettings live outside
 * the fixture and are reset before each test. A TestApplication must exist before any of this is
 * used.
 */
#pragma once

// The grid editing test class, its slots spread over the files of DBGrid*EditTest.cpp, and what
// they share: the grid over a dataset in memory whose writer records what would be written.
#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <string>
#include <vector>

#include "ado/dataset/DataSource.h"
#include "base/FormatSettings.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/Beep.h"
#include "vcl/DBGrid.h"
#include "vcl/DBGridModel.h"

// Inline, so that the test sources including this header share one counter and not a copy each.
inline int beeps = 0;
inline void CountBeep() { ++beeps; }

// Returns the application's own list by reference, which lets init() clear it and lets a test see
// errors that arrive later.
inline QStringList& Errors() { return TestApplication::Instance()->errors; }

// ID (auto-increment), N integer, NAME text(5), AMOUNT decimal, F float, M memo.
inline std::vector<TFieldDef> Columns() {
    TFieldDef id = Def(u"ID", ftInteger);
    id.AutoIncrement = true;
    // The order is a contract with Col and Rows(): the enumerators serve as indexes into these
    // fields and into each row's cells.
    return {id,
            Def(u"N", ftInteger),
            Def(u"NAME", ftString, 5),
            Def(u"AMOUNT", ftBCD, 0, 15, 2),
            Def(u"F", ftFloat),
            Def(u"M", ftMemo)};
}

// The first row holds ID 1, N 10, NAME "r0" and AMOUNT 1.5; tests compare against these values, so
// a change here changes what they expect.
inline std::vector<std::vector<TValue>> Rows(int count) {
    std::vector<std::vector<TValue>> rows;
    for (int i = 0; i < count; ++i) {
        std::vector<TValue> row(6);
        row[0].emplace<int64_t>(i + 1);
        row[1].emplace<int64_t>((i + 1) * 10);
        // The name's digit is a single character counted up from '0', so it stays a digit only for
        // the first ten rows; row index 10 would give ':'.
        row[2].emplace<std::u16string>(u"r" + std::u16string(1, char16_t(u'0' + i)));
        // In ten-thousandths: 15000 is 1.5, 30000 is 3.
        row[3].emplace<TBcd>(TBcd{(i + 1) * 15000, false});
        row[4].emplace<double>(0.5);
        row[5].emplace<std::u16string>(u"memo");
        rows.push_back(std::move(row));
    }
    return rows;
}

// Positions from 0 to 5. A field put in the middle has to go in at the same place here, in
// Columns() and in Rows().
enum Col { kId, kN, kName, kAmount, kF, kM };

// The order of the members matters: the window is built from the source's address and the grid
// pointer is read from the window. Destruction runs backwards, so the window goes before the
// writer, the source and the dataset.
struct Fixture {
    TestDataSet ds;
    TDataSource source;
    RecordingWriter writer;
    GridWindow w{&source};
    TDBGrid* grid = w.grid;

    // The grid is already attached to the source while the dataset is still closed. The writer is
    // set before Open(), as a result opened without one takes no edits.
    explicit Fixture(int rows = 3) {
        source.SetDataSet(&ds);
        ds.SetWriter(&writer);
        ds.SetData(Columns(), Rows(rows));
        ds.Open();
    }
    vcl::DBGridModel* Model() const { return grid->GridModel(); }
    QLineEdit* Editor() const { return grid->InplaceEditor(); }
    // After a modal box the window gets its focus back only once it is active again.
    QWidget* Focus() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : grid;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focus(), Qt::Key(key), mods);
    }
    // One key at a time to whatever has the focus then, as a keyboard does.
    void Type(const char* text) {
        // Turns each byte into one character, so it suits plain ASCII text; other characters need
        // a key event of their own.
        for (const char* c = text; *c != 0; ++c) QTest::keyClicks(Focus(), QString(QChar(*c)));
    }
    void Column(int column) { grid->SetSelectedIndex(column); }
    void ClickCell(int row, int column) {
        // visualRect() is relative to the viewport, so the click is sent there and not to the grid
        // itself.
        const QRect r = grid->visualRect(Model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // Reads the field of the current record, so the answer changes as the grid moves; Cell() below
    // reads the displayed text of any row.
    TValue Value(int column) const { return ds.Fields(column).Value(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
};

class DBGridEditTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function, and again before each data row of one.
    void init() {
        beeps = 0;
        vcl::SetBeepHook(&CountBeep);
        Errors().clear();
        FormatSettings = TFormatSettings{};
    }

    void typedCharacterReplacesValueAndEntersEditing();
    void editorOpensWithTextSelected_data();
    void editorOpensWithTextSelected();
    void clickOnAnotherCellOnlyMoves();
    void characterFilterPerKind_data();
    void characterFilterPerKind();
    void rejectedFirstCharacterOpensNothing();
    void decimalSeparatorOfTheSession();
    void floatsThatAreNotFinite();
    void textEditorTakesAtMostTheDefinedSize();
    void editorLimitCountsCharactersAndCutsNothingStored_data();
    void editorLimitCountsCharactersAndCutsNothingStored();
    void supplementaryCharacterAsFirstKeyOpensTheEditor_data();
    void supplementaryCharacterAsFirstKeyOpensTheEditor();
    void pendingTextWrittenOnColumnMoveAndBeforePost_data();
    void pendingTextWrittenOnColumnMoveAndBeforePost();
    void escapeDropsTypedTextThenTheRow();
    void downOnLastRowAppendsAndUpRemovesIt();
    void insertPutsANewRowAboveTheCurrent();
    void typingIntoAnEmptyResultStartsANewRow();
    void ctrlDeleteAsksFirst();
    void leavingWritesTextAndDropsAnUntouchedNewRow();
    void cellsThatCannotBeEditedDropChanges_data();
    void cellsThatCannotBeEditedDropChanges();
    void readOnlyResultTakesNothing();
    void switchedOffEditingTakesNothing_data();
    void switchedOffEditingTakesNothing();
    void failedConversionKeepsTheEditorAndTheCell();
    void refusedPostKeepsTheRow();
    void failureOnLeavingReachesTheLoopAndTheFocusComesBack();
    void closingDropsThePendingChange();
    void editorFollowsItsCell();
};
