// The grid's in-place editor: what opens it, what it shows, what it takes, and where it sits.
#include "tests/vcl/DBGridEditTest.h"

#include <QHeaderView>
#include <QTest>
#include <limits>

// Follows one change through its stages: text in the editor, then the field's value after Return,
// then a call on the writer once Down leaves the row. Each stage is checked before the next key,
// so a value that moves on too early is caught.
void DBGridEditTest::typedCharacterReplacesValueAndEntersEditing() {
    Fixture f;
    f.Column(kN);
    f.Type("7");
    QVERIFY(f.grid->EditorMode());
    QCOMPARE(f.Editor()->text(), QString("7"));
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.Value(kN), TValue(int64_t{10}));  // pending until written
    // The editor has the focus by now, so this character is added to the text and does not replace
    // it: "7" and "5" make "75".
    f.Type("5");
    f.Key(Qt::Key_Return);
    QVERIFY(!f.grid->EditorMode());
    QCOMPARE(f.Value(kN), TValue(int64_t{75}));
    QCOMPARE(f.ds.State(), dsEdit);  // Enter does not post
    QVERIFY(f.writer.calls.empty());
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("update"));
    QCOMPARE(f.writer.calls[0].values[kN], TValue(int64_t{75}));
    // One flag for each column in the order of Columns(). Only N, at index 1, was touched, so it
    // alone may be marked as changed.
    QCOMPARE(f.writer.calls[0].changed,
             (std::vector<bool>{false, true, false, false, false, false}));
    QCOMPARE(f.Cell(0, kN), QString("75"));
    QVERIFY(Errors().isEmpty());
}

// The number selects the opening gesture in the switch of the test below.
void DBGridEditTest::editorOpensWithTextSelected_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("F2") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("click on current cell") << 2;
    QTest::newRow("Backspace") << 3;
}

void DBGridEditTest::editorOpensWithTextSelected() {
    QFETCH(int, how);
    Fixture f;
    f.Column(kName);
    switch (how) {
        case 0:
            f.Key(Qt::Key_F2);
            break;
        case 1:
            f.Key(Qt::Key_Return);
            break;
        case 2:
            // The cell is already current, which is what makes a single click open the editor.
            f.ClickCell(0, kName);
            break;
        case 3:
            f.Key(Qt::Key_Backspace);
            break;
    }
    QVERIFY(f.grid->EditorMode());
    // Focus() falls back to the grid when no widget has the focus, so this equality holds only if
    // the editor really has it.
    QCOMPARE(f.Focus(), f.Editor());
    if (how == 3) {
        // Backspace is a change: the selected value goes.
        QCOMPARE(f.Editor()->text(), QString());
        QCOMPARE(f.ds.State(), dsEdit);
        return;
    }
    QCOMPARE(f.Editor()->text(), QString("r0"));
    QCOMPARE(f.Editor()->selectedText(), QString("r0"));
    QCOMPARE(f.ds.State(), dsBrowse);  // opening changes nothing
    // visualRect() answers in viewport coordinates; equal corners mean that the editor sits
    // exactly over its cell.
    QCOMPARE(f.Editor()->geometry().topLeft(),
             f.grid->visualRect(f.Model()->index(0, kName)).topLeft());
}

// The same click twice: the first makes row 1 current, which is record 2, and leaves the editor
// closed; the second finds the cell current and opens it.
void DBGridEditTest::clickOnAnotherCellOnlyMoves() {
    Fixture f;
    f.ClickCell(1, kName);
    QVERIFY(!f.grid->EditorMode());
    QCOMPARE(f.ds.RecNo(), 2);
    f.ClickCell(1, kName);
    QVERIFY(f.grid->EditorMode());
}

void DBGridEditTest::characterFilterPerKind_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The filter judges single characters, not the number they form: 'a', '.' and 'e' go, yet
    // "-1+2" stays although it is no valid integer.
    QTest::newRow("integer") << int(kN) << "-1a+2.e"
                             << "-1+2";
    QTest::newRow("decimal") << int(kAmount) << "1x.5e"
                             << "1.5";
    // The exponent's 'e' is kept here, while the decimal column above drops it.
    QTest::newRow("float") << int(kF) << "1.5e-3z"
                           << "1.5e-3";
    QTest::newRow("text") << int(kName) << "a.e-"
                          << "a.e-";
}

void DBGridEditTest::characterFilterPerKind() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Fixture f;
    f.Column(column);
    QTest::keyClicks(f.grid, typed.left(1));  // the first goes through the grid
    // The focus is looked up again after the first key, because that key has opened the editor and
    // the rest must go there.
    QTest::keyClicks(f.Focus(), typed.mid(1));
    QCOMPARE(f.Editor()->text(), kept);
    // One beep for each character dropped: "-1a+2.e" has 7 characters and "-1+2" has 4, so 3
    // beeps.
    QCOMPARE(beeps, int(typed.size() - kept.size()));
}

// The filter is applied before the editor opens, so a refused first key leaves neither an open
// editor nor a dataset in editing.
void DBGridEditTest::rejectedFirstCharacterOpensNothing() {
    Fixture f;
    f.Column(kN);
    f.Type("x");
    QCOMPARE(beeps, 1);
    QVERIFY(!f.grid->EditorMode());
    QCOMPARE(f.ds.State(), dsBrowse);
}

void DBGridEditTest::decimalSeparatorOfTheSession() {
    // A global setting; init() puts the default back before the next test, so the comma does not
    // leak into it.
    FormatSettings.DecimalSeparator = u',';
    Fixture f;
    f.Column(kAmount);
    // With the comma as separator the point is just another refused character: one beep, and
    // "23,4" is left.
    f.Type("2.3,4");
    QCOMPARE(f.Editor()->text(), QString("23,4"));
    QCOMPARE(beeps, 1);
    f.Key(Qt::Key_Return);
    // The stored number counts ten-thousandths: 23.4 times 10000 is 234000.
    QCOMPARE(f.Value(kAmount), TValue(TBcd{234000, false}));
    QCOMPARE(f.Cell(0, kAmount), QString("23,4"));
}

// PostgreSQL's float8 holds NaN and the infinities: shown by name, typed by name, and an
// editor left as it opened writes nothing that fails.
void DBGridEditTest::floatsThatAreNotFinite() {
    Fixture f;
    auto rows = Rows(3);
    rows[0][kF] = std::numeric_limits<double>::quiet_NaN();
    rows[1][kF] = -std::numeric_limits<double>::infinity();
    // The fixture has already opened its own rows, so the dataset is closed while they are
    // exchanged for the ones with special values.
    f.ds.Close();
    f.ds.SetData(Columns(), rows);
    f.ds.Open();
    QCOMPARE(f.Cell(0, kF), QString("NAN"));
    QCOMPARE(f.Cell(1, kF), QString("-INF"));
    f.Column(kF);
    f.Key(Qt::Key_F2);
    QCOMPARE(f.Editor()->text(), QString("NAN"));
    // F2 opens with the whole text selected. End drops the selection, so that Backspace takes only
    // the last letter: "NAN" becomes "NA", and the typed N restores it.
    f.Key(Qt::Key_End);
    f.Key(Qt::Key_Backspace);
    f.Type("N");  // the same text again, typed
    f.Key(Qt::Key_Down);
    QVERIFY2(Errors().isEmpty(), qPrintable(Errors().join('\n')));
    QCOMPARE(beeps, 0);
    f.Key(Qt::Key_F2);
    QCOMPARE(f.Editor()->text(), QString("-INF"));
    // Leaves the editor that opened on "-INF" without a change; the error check below covers this
    // move too.
    f.Key(Qt::Key_Down);
    // Typed in lower case into the third row, which held 0.5. No beep may sound, so the float
    // filter lets the letters of these names through, and the cell then shows "INF".
    f.Type("inf");
    f.Key(Qt::Key_Return);
    QVERIFY2(Errors().isEmpty(), qPrintable(Errors().join('\n')));
    QCOMPARE(beeps, 0);
    QCOMPARE(f.Value(kF), TValue(std::numeric_limits<double>::infinity()));
    QCOMPARE(f.Cell(2, kF), QString("INF"));
}

void DBGridEditTest::textEditorTakesAtMostTheDefinedSize() {
    Fixture f;
    f.Column(kName);
    // NAME is defined with size 5, so 'f', 'g' and 'h' are refused with a beep each.
    f.Type("abcdefgh");
    QCOMPARE(f.Editor()->text(), QString("abcde"));
    QCOMPARE(beeps, 3);
    f.Key(Qt::Key_Return);
    QCOMPARE(f.Value(kName), TValue(std::u16string(u"abcde")));
}

// The size counts characters as the database does: a surrogate pair is one, never split;
// a stored value longer than the reported size opens whole and is written whole.
void DBGridEditTest::editorLimitCountsCharactersAndCutsNothingStored_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");  // after End; "\b" is Backspace
    QTest::addColumn<QString>("written");
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // Ten UTF-16 units but five characters, so the value fits the size of 5. An empty last column
    // means that no write is expected.
    QTest::newRow("five supplementary characters") << smile.repeated(5) << ""
                                                   << "";
    // Four stored and two typed: the first makes five, the second is refused with both its halves.
    QTest::newRow("one more is refused whole")
        << smile.repeated(4) << smile + smile << smile.repeated(5);
    // Seven characters become six, still over the size of 5, and all six must be written.
    QTest::newRow("a longer stored value shrinks") << QString("abcdefg") << "\b"
                                                   << "abcdef";
    QTest::newRow("but does not grow") << QString("abcdefg") << "x"
                                       << "";
    // One CJK character, two pairs, 'a' and 'b' make five; 'c' and 'd' find no room.
    QTest::newRow("CJK and a pair") << QString::fromUtf16(u"\u6E2C") << smile + smile + "abcd"
                                    << QString::fromUtf16(u"\u6E2C") + smile + smile + "ab";
}

void DBGridEditTest::editorLimitCountsCharactersAndCutsNothingStored() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Fixture f;
    f.ds.Close();
    std::vector<std::vector<TValue>> rows = Rows(1);
    rows[0][kName] = stored.toStdU16String();
    f.ds.SetData(Columns(), rows);
    f.ds.Open();
    f.grid->setFocus();
    f.Column(kName);
    f.Key(Qt::Key_F2);
    QCOMPARE(f.Editor()->text(), stored);
    f.Key(Qt::Key_End);
    // Characters one key event each, a surrogate pair in one event as a keyboard sends it.
    for (const uint c : typed.toUcs4()) {
        if (c == '\b') {
            f.Key(Qt::Key_Backspace);
            continue;
        }
        const char32_t ch = c;
        // QTest::keyClicks() would send the two halves of a surrogate pair as separate keys, so
        // the event is built by hand with the whole character as its text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&ch, 1));
        QApplication::sendEvent(f.Focus(), &press);
    }
    // Return hands the text to the field and Down posts the row. Down leaves the only row there
    // is, and whatever it starts below must add no call of its own to the count.
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Down);
    if (written.isEmpty()) {
        QVERIFY(f.writer.calls.empty());
    } else {
        QCOMPARE(f.writer.calls.size(), size_t{1});
        QCOMPARE(
            QString::fromStdU16String(std::get<std::u16string>(f.writer.calls[0].values[kName])),
            written);
    }
}

// A character outside the 16-bit range opens the editor like any other, replacing the value.
void DBGridEditTest::supplementaryCharacterAsFirstKeyOpensTheEditor_data() {
    QTest::addColumn<QString>("character");
    QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600");
    QTest::newRow("CJK extension B") << QString::fromUtf16(u"\U00020000");
    QTest::newRow("BMP CJK") << QString::fromUtf16(u"\u6E2C");
}

void DBGridEditTest::supplementaryCharacterAsFirstKeyOpensTheEditor() {
    QFETCH(QString, character);
    Fixture f;
    f.Column(kName);
    // The key code is 0: only the event's text carries the character, so the grid has to go by the
    // text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QApplication::sendEvent(f.grid, &press);
    QVERIFY(f.grid->EditorMode());
    QCOMPARE(f.Editor()->text(), character);
    QCOMPARE(f.ds.State(), dsEdit);
    // A numeric column takes no such character.
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_Escape);
    f.Column(kN);
    QApplication::sendEvent(f.grid, &press);
    // Passes with the editor closed, and also with it open as long as it does not show the
    // character.
    QVERIFY(!f.grid->EditorMode() || f.Editor()->text() != character);
}

// Widening the ID column pushes NAME to the right while the editor is open and no key is pressed;
// the editor has to move along with its cell.
void DBGridEditTest::editorFollowsItsCell() {
    Fixture f;
    f.Column(kName);
    f.Key(Qt::Key_F2);
    f.grid->horizontalHeader()->resizeSection(kId, 150);
    QCOMPARE(f.Editor()->geometry().topLeft(),
             f.grid->visualRect(f.Model()->index(0, kName)).topLeft());
}

int main(int argc, char** argv) {
    // The application object has to exist before any test runs: widgets need it, and Errors()
    // reaches its list through TestApplication::Instance(). qExec() returns the number of
    // failures, which becomes the exit code.
    TestApplication app(argc, argv);
    DBGridEditTest test;
    return QTest::qExec(&test, argc, argv);
}
