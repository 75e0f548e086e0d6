// Rows edited in the grid: pending text written, typing dropped, rows appended, inserted and
// deleted, and what leaving the grid writes.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/vcl/DBGridEditTest.h"

namespace {

// What the confirmation showed; answers it with the button of the given text.
struct Confirmation {
    // Stays false when the trigger returns without a visible message box; the fields below then
    // keep their defaults, so a test checks this one first.
    bool shown = false;
    QString caption, text, defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Runs the trigger, which is expected to block in a modal message box, and answers that box from a
// timer that keeps firing in the box's own event loop. The button text must match one of the box's
// buttons exactly: the timer stops at the first visible box, so with no match nothing would close
// it and the trigger would not return.
Confirmation Answer(const QString& button, const std::function<void()>& trigger) {
    Confirmation seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // Stopped before the box is read and clicked, so one confirmation is recorded and answered
        // once.
        timer.stop();
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        // The click has a loop of its own, so the list of buttons is complete before the box
        // begins to close.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
    });
    // Has to run before the trigger, which does not come back until the box has been answered.
    timer.start();
    trigger();
    return seen;
}

}  // namespace

// The first three ways leave the cell and stay in the row; the last posts the row while the editor
// still holds the text.
void DBGridEditTest::pendingTextWrittenOnColumnMoveAndBeforePost_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Right") << 0;
    QTest::newRow("Tab") << 1;
    QTest::newRow("click") << 2;
    QTest::newRow("post") << 3;
}

// Types 42 without confirming it, then leaves the cell or posts. In each case the field must hold
// the integer 42, so the text was converted and written without a Return.
void DBGridEditTest::pendingTextWrittenOnColumnMoveAndBeforePost() {
    QFETCH(int, how);
    Fixture f;
    f.Column(kN);
    f.Type("42");
    switch (how) {
        case 0:
            f.Key(Qt::Key_Right);
            break;
        case 1:
            f.Key(Qt::Key_Tab);
            break;
        case 2:
            f.ClickCell(0, kF);
            break;
        case 3:
            f.ds.Post();
            break;
    }
    QCOMPARE(f.Value(kN), TValue(int64_t{42}));
    // A column move has to close the editor. For the post this check passes either way, since
    // posting does not leave the cell.
    QVERIFY(!f.grid->EditorMode() || how == 3);
    if (how == 3) {
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.writer.calls.size(), size_t(1));
        QCOMPARE(f.writer.calls[0].values[kN], TValue(int64_t{42}));
    } else {
        // A column move writes the field only: the row is still being edited and is still the
        // first one, and nothing has been posted.
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.ds.RecNo(), 1);
        QVERIFY(f.grid->SelectedIndex() != kN);
    }
}

// Two levels of undo, traced in the first row: N goes from 10 to 9 and is written, then "zz" is
// typed over "r0" in the next column. The first Escape brings back "r0" and keeps the 9, the
// second brings back the 10 and ends the edit.
void DBGridEditTest::escapeDropsTypedTextThenTheRow() {
    Fixture f;
    f.Column(kN);
    f.Type("9");
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Right);
    f.Type("zz");
    QCOMPARE(f.ds.State(), dsEdit);
    f.Key(Qt::Key_Escape);  // the typed text goes, the editor stays
    QVERIFY(f.grid->EditorMode());
    QCOMPARE(f.Editor()->text(), QString("r0"));
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.Value(kN), TValue(int64_t{9}));
    f.Key(Qt::Key_Escape);  // then the row's changes
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Value(kN), TValue(int64_t{10}));
    QVERIFY(!f.grid->EditorMode());
    // Moving off a row posts what is still changed in it, so an empty writer after the move shows
    // that the second Escape left nothing behind.
    f.Key(Qt::Key_Down);
    QVERIFY(f.writer.calls.empty());

    // A new row with a written value goes as a whole.
    f.Key(Qt::Key_Insert);
    // Typed in the name column, where the Right above left the cursor. The next Right writes it to
    // the row; the "7" is still pending text when the first Escape comes.
    f.Type("new");
    f.Key(Qt::Key_Right);
    f.Type("7");
    f.Key(Qt::Key_Escape);
    QCOMPARE(f.ds.State(), dsInsert);
    f.Key(Qt::Key_Escape);
    QCOMPARE(f.ds.State(), dsBrowse);
    // The inserted row had raised the count to 4. With it gone, the row it was inserted above is
    // current again, with its own name.
    QCOMPARE(f.Model()->rowCount(), 3);
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.Cell(1, kName), QString("r1"));
    f.Key(Qt::Key_Up);
    QVERIFY(f.writer.calls.empty());
}

// Down and Tab at the end of the result append a row, and Up takes an untouched one back. The
// writer stays empty until a row with a typed value is left.
void DBGridEditTest::downOnLastRowAppendsAndUpRemovesIt() {
    Fixture f;
    f.Key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.ds.RecNo(), 3);
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(f.Model()->rowCount(), 4);
    // CurrentRow counts from zero and RecNo from one, so 3 here is the fourth row.
    QCOMPARE(f.Model()->CurrentRow(), 3);
    QCOMPARE(f.Cell(3, kN), QString());
    f.Key(Qt::Key_Down);  // an untouched new row gets no other one
    QCOMPARE(f.Model()->rowCount(), 4);
    // Up from the untouched row cancels it and lands on the last real row, record 3; it does not
    // go on to record 2.
    f.Key(Qt::Key_Up);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Model()->rowCount(), 3);
    QCOMPARE(f.ds.RecNo(), 3);
    QVERIFY(f.writer.calls.empty());

    // Tab past the last cell appends too; a typed row is written by the next append.
    f.Key(Qt::Key_End);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(f.grid->SelectedIndex(), int(kN));  // the first editable column
    f.Type("5");
    // Down does two things here: it posts the row holding 5, then appends another. Three rows, the
    // posted one and the new one make 5, with the posted row at index 3.
    f.Key(Qt::Key_Down);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("insert"));
    QCOMPARE(f.writer.calls[0].values[kN], TValue(int64_t{5}));
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(f.Model()->rowCount(), 5);
    QCOMPARE(f.Cell(3, kN), QString("5"));

    // In an empty result the new row is the only one: Up still takes it back.
    Fixture empty(0);
    empty.Key(Qt::Key_Down);
    QCOMPARE(empty.ds.State(), dsInsert);
    empty.Key(Qt::Key_Up);
    QCOMPARE(empty.ds.State(), dsBrowse);
    // DataRowCount is compared here because rowCount is 1 even for an empty result, which shows
    // one blank row.
    QCOMPARE(empty.Model()->DataRowCount(), 0);
    QVERIFY(empty.writer.calls.empty());
}

// With r1 current, the new row takes its index 1 and pushes r1 down to 2. Moving Up afterwards
// posts the row where it stands and then goes to the first record.
void DBGridEditTest::insertPutsANewRowAboveTheCurrent() {
    Fixture f;
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Insert);
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(f.Model()->rowCount(), 4);
    QCOMPARE(f.Model()->CurrentRow(), 1);
    QCOMPARE(f.Cell(1, kName), QString());
    QCOMPARE(f.Cell(2, kName), QString("r1"));
    f.Column(kName);
    f.Type("new");
    f.Key(Qt::Key_Up);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("insert"));
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.Cell(1, kName), QString("new"));
    QCOMPARE(f.Cell(2, kName), QString("r1"));
}

// An empty result already shows one blank row. Typing turns that row into the new record, so the
// row count is 1 before and after.
void DBGridEditTest::typingIntoAnEmptyResultStartsANewRow() {
    Fixture f(0);
    QCOMPARE(f.Model()->rowCount(), 1);
    f.Column(kN);
    f.Type("3");
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(f.Model()->rowCount(), 1);
    QCOMPARE(f.Model()->CurrentRow(), 0);
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Down);  // posts, then appends
    QCOMPARE(f.writer.calls.size(), size_t(1));
    // Only the posted row counts as a record; the one Down has just appended is still pending.
    QCOMPARE(f.ds.RecordCount(), 1);
}

// Runs the same key twice on the second record: Cancel must leave everything as it was, OK must
// delete it. The caption, text, icon, button order and default button are checked in the first run
// only.
void DBGridEditTest::ctrlDeleteAsksFirst() {
    Fixture f;
    f.Key(Qt::Key_Down);
    const Confirmation cancel =
        Answer("Cancel", [&] { f.Key(Qt::Key_Delete, Qt::ControlModifier); });
    QVERIFY(cancel.shown);
    QCOMPARE(cancel.caption, QString("Confirm"));
    QCOMPARE(cancel.text, QString("Delete record?"));
    QCOMPARE(cancel.icon, QMessageBox::Question);
    QCOMPARE(cancel.buttons, (QStringList{"OK", "Cancel"}));
    QCOMPARE(cancel.defaultButton, QString("OK"));
    // Focus may return only after the box has closed and events have run, so this waits where a
    // plain compare could be too early.
    QTRY_COMPARE(QApplication::focusWidget(), f.grid);  // back in the grid
    QCOMPARE(f.ds.RecordCount(), 3);
    QVERIFY(f.writer.calls.empty());

    const Confirmation ok = Answer("OK", [&] { f.Key(Qt::Key_Delete, Qt::ControlModifier); });
    QVERIFY(ok.shown);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("delete"));
    // The delete is identified by the row's original values: ID 2 is the record the Down key made
    // current.
    QCOMPARE(f.writer.calls[0].original[kId], TValue(int64_t{2}));
    QCOMPARE(f.ds.RecordCount(), 2);
    QCOMPARE(f.Model()->rowCount(), 2);
    QCOMPARE(f.Value(kId), TValue(int64_t{3}));  // the next row is current
    QCOMPARE(f.Cell(1, kName), QString("r2"));
}

// Moves the focus to another widget in three states. Pending text is written but not posted, an
// untouched new row is cancelled, and a new row with typed text stays in insert state.
void DBGridEditTest::leavingWritesTextAndDropsAnUntouchedNewRow() {
    Fixture f;
    f.Column(kN);
    f.Type("8");
    f.w.before->setFocus();
    QCOMPARE(f.Value(kN), TValue(int64_t{8}));
    QCOMPARE(f.ds.State(), dsEdit);  // written, not posted
    QVERIFY(!f.grid->EditorMode());
    QVERIFY(f.writer.calls.empty());
    f.grid->setFocus();
    // Cancels the edit that leaving the grid kept open. The 8 must not reach the writer, which is
    // expected to be empty to the end of the test.
    f.Key(Qt::Key_Escape);

    f.Key(Qt::Key_Insert);
    f.w.before->setFocus();
    QCOMPARE(f.ds.State(), dsBrowse);  // cancelled on exit
    QCOMPARE(f.Model()->rowCount(), 3);

    f.grid->setFocus();
    f.Key(Qt::Key_Insert);
    // This text is all that sets the case apart from the one before: the row now has a value to
    // lose, so leaving must neither cancel nor post it.
    f.Type("4");
    f.w.before->setFocus();
    QCOMPARE(f.ds.State(), dsInsert);  // a touched new row stays
    QVERIFY(f.writer.calls.empty());
    QVERIFY(Errors().isEmpty());
}
