// What the grid refuses or drops: cells and results that cannot be edited, editing switched
// off, failed conversions and posts, and a change pending when the dataset closes.
#include <QClipboard>
#include <QTest>

#include "tests/vcl/DBGridEditTest.h"

// Each row hands the test below a column index. kId is the field that Columns() marks
// AutoIncrement and kM its ftMemo field.
void DBGridEditTest::cellsThatCannotBeEditedDropChanges_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("auto-increment") << int(kId);
    QTest::newRow("long text") << int(kM);
}

void DBGridEditTest::cellsThatCannotBeEditedDropChanges() {
    QFETCH(int, column);
    Fixture f;
    f.Column(column);
    // Typed before any F2, so these keys meet the cell as it stands. They have to vanish without a
    // beep, unlike a character that a numeric cell's filter refuses.
    f.Type("12");
    QCOMPARE(beeps, 0);
    QCOMPARE(f.ds.State(), dsBrowse);
    // The editor may be open or closed here and both pass, but an open one has to be read-only.
    if (f.grid->EditorMode()) QVERIFY(f.Editor()->isReadOnly());
    f.Key(Qt::Key_F2);
    QVERIFY(f.Editor()->isReadOnly());
    if (column == kM) QCOMPARE(f.Editor()->text(), QString("(MEMO)"));
    // Paste and Backspace change text by other ways than typing, so both are tried on the open
    // editor. Return would then write whatever had got through.
    QApplication::clipboard()->setText("99");
    f.Key(Qt::Key_V, Qt::ControlModifier);
    f.Key(Qt::Key_Backspace);
    f.Key(Qt::Key_Return);
    QCOMPARE(f.ds.State(), dsBrowse);
    QVERIFY(f.writer.calls.empty());
    QVERIFY(Errors().isEmpty());
}

// The fixture opens its dataset with a writer, so the dataset is closed, loses the writer and is
// opened again before the first key.
void DBGridEditTest::readOnlyResultTakesNothing() {
    Fixture f;
    f.ds.Close();
    f.ds.SetWriter(nullptr);
    f.ds.Open();
    f.Column(kN);
    f.Type("5");
    QCOMPARE(f.ds.State(), dsBrowse);
    // Down can append only from the last row, hence Ctrl+End first. The row count of 3 afterwards
    // rules out both an added and a deleted row.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Insert);
    f.Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Model()->rowCount(), 3);
    QVERIFY(Errors().isEmpty());
}

// The number picks the one switch that the test throws; the other two stay as the fixture leaves
// them.
void DBGridEditTest::switchedOffEditingTakesNothing_data() {
    QTest::addColumn<int>("setting");
    QTest::newRow("AutoEdit off") << 0;
    QTest::newRow("dgEditing off") << 1;
    QTest::newRow("ReadOnly") << 2;
}

void DBGridEditTest::switchedOffEditingTakesNothing() {
    QFETCH(int, setting);
    Fixture f;
    if (setting == 0) f.source.SetAutoEdit(false);
    if (setting == 1) f.grid->SetOptions(f.grid->Options() & ~dgEditing);
    if (setting == 2) f.grid->SetReadOnly(true);
    f.Column(kN);
    f.Type("5");
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Value(kN), TValue(int64_t{10}));
    if (setting == 0) return;  // rows can still be added and deleted
    QVERIFY(!f.grid->EditorMode());
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Insert);
    f.Key(Qt::Key_Delete, Qt::ControlModifier);  // no box: it would wait here
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Model()->rowCount(), 3);
    QVERIFY(f.writer.calls.empty());
}

void DBGridEditTest::failedConversionKeepsTheEditorAndTheCell() {
    Fixture f;
    f.Column(kN);
    f.Key(Qt::Key_F2);
    QApplication::clipboard()->setText("abc");
    f.Key(Qt::Key_V, Qt::ControlModifier);  // pasted text is not filtered
    QCOMPARE(f.Editor()->text(), QString("abc"));
    QCOMPARE(f.ds.State(), dsEdit);
    f.Key(Qt::Key_Return);
    QCOMPARE(Errors().size(), 1);
    QVERIFY2(Errors()[0].contains("'abc' is not a valid"), qPrintable(Errors()[0]));
    QVERIFY(f.grid->EditorMode());
    QCOMPARE(f.Editor()->text(), QString("abc"));
    // Down and Tab would both leave the cell, so each tries the conversion again and fails again:
    // one error from Return and two from these make 3.
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Tab);
    QCOMPARE(Errors().size(), 3);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), int(kN));
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.Editor()->text(), QString("abc"));
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_Escape);
    QVERIFY(f.writer.calls.empty());
}

void DBGridEditTest::refusedPostKeepsTheRow() {
    Fixture f;
    f.Column(kName);
    f.Type("zz");
    // Set only after the typing, so the failure is met when Down posts the row.
    f.writer.failWith = "duplicate key value violates unique constraint";
    f.Key(Qt::Key_Down);
    QCOMPARE(Errors(), QStringList{"duplicate key value violates unique constraint"});
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), int(kName));
    // Here the text was converted and already sits in the field; only the post was refused. After
    // a failed conversion it is the editor that keeps the text.
    QCOMPARE(f.Value(kName), TValue(std::u16string(u"zz")));
    f.writer.failWith.clear();
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.RecNo(), 2);
    // One call in all: the refused attempt left none behind, and the second Down posted the row
    // still in editing.
    QCOMPARE(f.writer.calls.size(), size_t(1));
}

void DBGridEditTest::failureOnLeavingReachesTheLoopAndTheFocusComesBack() {
    Fixture f;
    f.Column(kN);
    f.Key(Qt::Key_F2);
    QApplication::clipboard()->setText("x1");
    f.Key(Qt::Key_V, Qt::ControlModifier);
    f.w.before->setFocus();
    // The error arrives through the event loop and not from setFocus() itself, so both checks keep
    // the loop running until they hold or time out.
    QTRY_COMPARE(Errors().size(), 1);
    QTRY_COMPARE(f.Focus(), f.Editor());
    QCOMPARE(f.Editor()->text(), QString("x1"));
}

void DBGridEditTest::closingDropsThePendingChange() {
    Fixture f;
    f.Column(kN);
    // No Return follows, so 77 is still only text in the editor when the dataset closes. It has to
    // go without a write and without an error.
    f.Type("77");
    f.ds.Close();
    QVERIFY(!f.grid->EditorMode());
    // Six columns while open, a single one once closed.
    QCOMPARE(f.Model()->columnCount(), 1);
    QVERIFY(f.writer.calls.empty());
    QVERIFY(Errors().isEmpty());
}
