// Editing in the grid over a dataset in memory whose writer records what would be written.
#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>

#include "ado/dataset/DataSource.h"
#include "base/FormatSettings.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/Beep.h"
#include "vcl/DBGrid.h"
#include "vcl/DBGridModel.h"

namespace {

int beeps = 0;
void CountBeep() { ++beeps; }

QStringList& Errors() { return TTestApplication::Instance()->errors; }

// ID (auto-increment), N integer, NAME text(5), AMOUNT decimal, F float, M memo.
std::vector<TFieldDef> Columns() {
    TFieldDef id = Def(u"ID", ftInteger);
    id.AutoIncrement = true;
    return {id,
            Def(u"N", ftInteger),
            Def(u"NAME", ftString, 5),
            Def(u"AMOUNT", ftBCD, 0, 15, 2),
            Def(u"F", ftFloat),
            Def(u"M", ftMemo)};
}

std::vector<std::vector<TValue>> Rows(int count) {
    std::vector<std::vector<TValue>> rows;
    for (int i = 0; i < count; ++i) {
        std::vector<TValue> row(6);
        row[0].emplace<int64_t>(i + 1);
        row[1].emplace<int64_t>((i + 1) * 10);
        row[2].emplace<std::u16string>(u"r" + std::u16string(1, char16_t(u'0' + i)));
        row[3].emplace<TBcd>(TBcd{(i + 1) * 15000, false});
        row[4].emplace<double>(0.5);
        row[5].emplace<std::u16string>(u"memo");
        rows.push_back(std::move(row));
    }
    return rows;
}

enum Col { kId, kN, kName, kAmount, kF, kM };

struct Fixture {
    TTestDataSet ds;
    TDataSource source;
    RecordingWriter writer;
    GridWindow w{&source};
    TDBGrid* grid = w.grid;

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
        for (const char* c = text; *c != 0; ++c) QTest::keyClicks(Focus(), QString(QChar(*c)));
    }
    void Column(int column) { grid->SetSelectedIndex(column); }
    void ClickCell(int row, int column) {
        const QRect r = grid->visualRect(Model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    TValue Value(int column) const { return ds.Fields(column).Value(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
};

// What the confirmation showed; answers it with the button of the given text.
struct Confirmation {
    bool shown = false;
    QString caption, text, defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

Confirmation Answer(const QString& button, const std::function<void()>& trigger) {
    Confirmation seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        timer.stop();
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
    });
    timer.start();
    trigger();
    return seen;
}

}  // namespace

class DBGridEditTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        beeps = 0;
        vcl::SetBeepHook(&CountBeep);
        Errors().clear();
        FormatSettings = TFormatSettings{};
    }

    void typedCharacterReplacesValueAndEntersEditing() {
        Fixture f;
        f.Column(kN);
        f.Type("7");
        QVERIFY(f.grid->EditorMode());
        QCOMPARE(f.Editor()->text(), QString("7"));
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.Value(kN), TValue(int64_t{10}));  // pending until written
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
        QCOMPARE(f.writer.calls[0].changed,
                 (std::vector<bool>{false, true, false, false, false, false}));
        QCOMPARE(f.Cell(0, kN), QString("75"));
        QVERIFY(Errors().isEmpty());
    }

    void editorOpensWithTextSelected_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("F2") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("click on current cell") << 2;
        QTest::newRow("Backspace") << 3;
    }
    void editorOpensWithTextSelected() {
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
                f.ClickCell(0, kName);
                break;
            case 3:
                f.Key(Qt::Key_Backspace);
                break;
        }
        QVERIFY(f.grid->EditorMode());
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
        QCOMPARE(f.Editor()->geometry().topLeft(),
                 f.grid->visualRect(f.Model()->index(0, kName)).topLeft());
    }

    void clickOnAnotherCellOnlyMoves() {
        Fixture f;
        f.ClickCell(1, kName);
        QVERIFY(!f.grid->EditorMode());
        QCOMPARE(f.ds.RecNo(), 2);
        f.ClickCell(1, kName);
        QVERIFY(f.grid->EditorMode());
    }

    void characterFilterPerKind_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("integer") << int(kN) << "-1a+2.e"
                                 << "-1+2";
        QTest::newRow("decimal") << int(kAmount) << "1x.5e"
                                 << "1.5";
        QTest::newRow("float") << int(kF) << "1.5e-3z"
                               << "1.5e-3";
        QTest::newRow("text") << int(kName) << "a.e-"
                              << "a.e-";
    }
    void characterFilterPerKind() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Fixture f;
        f.Column(column);
        QTest::keyClicks(f.grid, typed.left(1));  // the first goes through the grid
        QTest::keyClicks(f.Focus(), typed.mid(1));
        QCOMPARE(f.Editor()->text(), kept);
        QCOMPARE(beeps, int(typed.size() - kept.size()));
    }

    void rejectedFirstCharacterOpensNothing() {
        Fixture f;
        f.Column(kN);
        f.Type("x");
        QCOMPARE(beeps, 1);
        QVERIFY(!f.grid->EditorMode());
        QCOMPARE(f.ds.State(), dsBrowse);
    }

    void decimalSeparatorOfTheSession() {
        FormatSettings.DecimalSeparator = u',';
        Fixture f;
        f.Column(kAmount);
        f.Type("2.3,4");
        QCOMPARE(f.Editor()->text(), QString("23,4"));
        QCOMPARE(beeps, 1);
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Value(kAmount), TValue(TBcd{234000, false}));
        QCOMPARE(f.Cell(0, kAmount), QString("23,4"));
    }

    // PostgreSQL's float8 holds NaN and the infinities: shown by name, typed by name, and an
    // editor left as it opened writes nothing that fails.
    void floatsThatAreNotFinite() {
        Fixture f;
        auto rows = Rows(3);
        rows[0][kF] = std::numeric_limits<double>::quiet_NaN();
        rows[1][kF] = -std::numeric_limits<double>::infinity();
        f.ds.Close();
        f.ds.SetData(Columns(), rows);
        f.ds.Open();
        QCOMPARE(f.Cell(0, kF), QString("NAN"));
        QCOMPARE(f.Cell(1, kF), QString("-INF"));
        f.Column(kF);
        f.Key(Qt::Key_F2);
        QCOMPARE(f.Editor()->text(), QString("NAN"));
        f.Key(Qt::Key_End);
        f.Key(Qt::Key_Backspace);
        f.Type("N");  // the same text again, typed
        f.Key(Qt::Key_Down);
        QVERIFY2(Errors().isEmpty(), qPrintable(Errors().join('\n')));
        QCOMPARE(beeps, 0);
        f.Key(Qt::Key_F2);
        QCOMPARE(f.Editor()->text(), QString("-INF"));
        f.Key(Qt::Key_Down);
        f.Type("inf");
        f.Key(Qt::Key_Return);
        QVERIFY2(Errors().isEmpty(), qPrintable(Errors().join('\n')));
        QCOMPARE(beeps, 0);
        QCOMPARE(f.Value(kF), TValue(std::numeric_limits<double>::infinity()));
        QCOMPARE(f.Cell(2, kF), QString("INF"));
    }

    void textEditorTakesAtMostTheDefinedSize() {
        Fixture f;
        f.Column(kName);
        f.Type("abcdefgh");
        QCOMPARE(f.Editor()->text(), QString("abcde"));
        QCOMPARE(beeps, 3);
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Value(kName), TValue(std::u16string(u"abcde")));
    }

    // The size counts characters as the database does: a surrogate pair is one, never split;
    // a stored value longer than the reported size opens whole and is written whole.
    void editorLimitCountsCharactersAndCutsNothingStored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");  // after End; "\b" is Backspace
        QTest::addColumn<QString>("written");
        const QString smile = QString::fromUtf16(u"\U0001F600");
        QTest::newRow("five supplementary characters") << smile.repeated(5) << ""
                                                       << "";
        QTest::newRow("one more is refused whole")
            << smile.repeated(4) << smile + smile << smile.repeated(5);
        QTest::newRow("a longer stored value shrinks") << QString("abcdefg") << "\b"
                                                       << "abcdef";
        QTest::newRow("but does not grow") << QString("abcdefg") << "x"
                                           << "";
        QTest::newRow("CJK and a pair") << QString::fromUtf16(u"\u6E2C") << smile + smile + "abcd"
                                        << QString::fromUtf16(u"\u6E2C") + smile + smile + "ab";
    }
    void editorLimitCountsCharactersAndCutsNothingStored() {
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
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&ch, 1));
            QApplication::sendEvent(f.Focus(), &press);
        }
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_Down);
        if (written.isEmpty()) {
            QVERIFY(f.writer.calls.empty());
        } else {
            QCOMPARE(f.writer.calls.size(), size_t{1});
            QCOMPARE(QString::fromStdU16String(
                         std::get<std::u16string>(f.writer.calls[0].values[kName])),
                     written);
        }
    }

    // A character outside the 16-bit range opens the editor like any other, replacing the value.
    void supplementaryCharacterAsFirstKeyOpensTheEditor_data() {
        QTest::addColumn<QString>("character");
        QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600");
        QTest::newRow("CJK extension B") << QString::fromUtf16(u"\U00020000");
        QTest::newRow("BMP CJK") << QString::fromUtf16(u"\u6E2C");
    }
    void supplementaryCharacterAsFirstKeyOpensTheEditor() {
        QFETCH(QString, character);
        Fixture f;
        f.Column(kName);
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
        QVERIFY(!f.grid->EditorMode() || f.Editor()->text() != character);
    }

    void pendingTextWrittenOnColumnMoveAndBeforePost_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Right") << 0;
        QTest::newRow("Tab") << 1;
        QTest::newRow("click") << 2;
        QTest::newRow("post") << 3;
    }
    void pendingTextWrittenOnColumnMoveAndBeforePost() {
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
        QVERIFY(!f.grid->EditorMode() || how == 3);
        if (how == 3) {
            QCOMPARE(f.ds.State(), dsBrowse);
            QCOMPARE(f.writer.calls.size(), size_t(1));
            QCOMPARE(f.writer.calls[0].values[kN], TValue(int64_t{42}));
        } else {
            QCOMPARE(f.ds.State(), dsEdit);
            QCOMPARE(f.ds.RecNo(), 1);
            QVERIFY(f.grid->SelectedIndex() != kN);
        }
    }

    void escapeDropsTypedTextThenTheRow() {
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
        f.Key(Qt::Key_Down);
        QVERIFY(f.writer.calls.empty());

        // A new row with a written value goes as a whole.
        f.Key(Qt::Key_Insert);
        f.Type("new");
        f.Key(Qt::Key_Right);
        f.Type("7");
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.ds.State(), dsInsert);
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.Model()->rowCount(), 3);
        QCOMPARE(f.ds.RecNo(), 2);
        QCOMPARE(f.Cell(1, kName), QString("r1"));
        f.Key(Qt::Key_Up);
        QVERIFY(f.writer.calls.empty());
    }

    void downOnLastRowAppendsAndUpRemovesIt() {
        Fixture f;
        f.Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.ds.RecNo(), 3);
        f.Key(Qt::Key_Down);
        QCOMPARE(f.ds.State(), dsInsert);
        QCOMPARE(f.Model()->rowCount(), 4);
        QCOMPARE(f.Model()->CurrentRow(), 3);
        QCOMPARE(f.Cell(3, kN), QString());
        f.Key(Qt::Key_Down);  // an untouched new row gets no other one
        QCOMPARE(f.Model()->rowCount(), 4);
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
        QCOMPARE(empty.Model()->DataRowCount(), 0);
        QVERIFY(empty.writer.calls.empty());
    }

    void insertPutsANewRowAboveTheCurrent() {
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

    void typingIntoAnEmptyResultStartsANewRow() {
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
        QCOMPARE(f.ds.RecordCount(), 1);
    }

    void ctrlDeleteAsksFirst() {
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
        QTRY_COMPARE(QApplication::focusWidget(), f.grid);  // back in the grid
        QCOMPARE(f.ds.RecordCount(), 3);
        QVERIFY(f.writer.calls.empty());

        const Confirmation ok = Answer("OK", [&] { f.Key(Qt::Key_Delete, Qt::ControlModifier); });
        QVERIFY(ok.shown);
        QCOMPARE(f.writer.calls.size(), size_t(1));
        QCOMPARE(f.writer.calls[0].op, std::string("delete"));
        QCOMPARE(f.writer.calls[0].original[kId], TValue(int64_t{2}));
        QCOMPARE(f.ds.RecordCount(), 2);
        QCOMPARE(f.Model()->rowCount(), 2);
        QCOMPARE(f.Value(kId), TValue(int64_t{3}));  // the next row is current
        QCOMPARE(f.Cell(1, kName), QString("r2"));
    }

    void leavingWritesTextAndDropsAnUntouchedNewRow() {
        Fixture f;
        f.Column(kN);
        f.Type("8");
        f.w.before->setFocus();
        QCOMPARE(f.Value(kN), TValue(int64_t{8}));
        QCOMPARE(f.ds.State(), dsEdit);  // written, not posted
        QVERIFY(!f.grid->EditorMode());
        QVERIFY(f.writer.calls.empty());
        f.grid->setFocus();
        f.Key(Qt::Key_Escape);

        f.Key(Qt::Key_Insert);
        f.w.before->setFocus();
        QCOMPARE(f.ds.State(), dsBrowse);  // cancelled on exit
        QCOMPARE(f.Model()->rowCount(), 3);

        f.grid->setFocus();
        f.Key(Qt::Key_Insert);
        f.Type("4");
        f.w.before->setFocus();
        QCOMPARE(f.ds.State(), dsInsert);  // a touched new row stays
        QVERIFY(f.writer.calls.empty());
        QVERIFY(Errors().isEmpty());
    }

    void cellsThatCannotBeEditedDropChanges_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("auto-increment") << int(kId);
        QTest::newRow("long text") << int(kM);
    }
    void cellsThatCannotBeEditedDropChanges() {
        QFETCH(int, column);
        Fixture f;
        f.Column(column);
        f.Type("12");
        QCOMPARE(beeps, 0);
        QCOMPARE(f.ds.State(), dsBrowse);
        if (f.grid->EditorMode()) QVERIFY(f.Editor()->isReadOnly());
        f.Key(Qt::Key_F2);
        QVERIFY(f.Editor()->isReadOnly());
        if (column == kM) QCOMPARE(f.Editor()->text(), QString("(MEMO)"));
        QApplication::clipboard()->setText("99");
        f.Key(Qt::Key_V, Qt::ControlModifier);
        f.Key(Qt::Key_Backspace);
        f.Key(Qt::Key_Return);
        QCOMPARE(f.ds.State(), dsBrowse);
        QVERIFY(f.writer.calls.empty());
        QVERIFY(Errors().isEmpty());
    }

    void readOnlyResultTakesNothing() {
        Fixture f;
        f.ds.Close();
        f.ds.SetWriter(nullptr);
        f.ds.Open();
        f.Column(kN);
        f.Type("5");
        QCOMPARE(f.ds.State(), dsBrowse);
        f.Key(Qt::Key_End, Qt::ControlModifier);
        f.Key(Qt::Key_Down);
        f.Key(Qt::Key_Insert);
        f.Key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.Model()->rowCount(), 3);
        QVERIFY(Errors().isEmpty());
    }

    void switchedOffEditingTakesNothing_data() {
        QTest::addColumn<int>("setting");
        QTest::newRow("AutoEdit off") << 0;
        QTest::newRow("dgEditing off") << 1;
        QTest::newRow("ReadOnly") << 2;
    }
    void switchedOffEditingTakesNothing() {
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

    void failedConversionKeepsTheEditorAndTheCell() {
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

    void refusedPostKeepsTheRow() {
        Fixture f;
        f.Column(kName);
        f.Type("zz");
        f.writer.failWith = "duplicate key value violates unique constraint";
        f.Key(Qt::Key_Down);
        QCOMPARE(Errors(), QStringList{"duplicate key value violates unique constraint"});
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.ds.RecNo(), 1);
        QCOMPARE(f.grid->SelectedIndex(), int(kName));
        QCOMPARE(f.Value(kName), TValue(std::u16string(u"zz")));
        f.writer.failWith.clear();
        f.Key(Qt::Key_Down);
        QCOMPARE(f.ds.RecNo(), 2);
        QCOMPARE(f.writer.calls.size(), size_t(1));
    }

    void failureOnLeavingReachesTheLoopAndTheFocusComesBack() {
        Fixture f;
        f.Column(kN);
        f.Key(Qt::Key_F2);
        QApplication::clipboard()->setText("x1");
        f.Key(Qt::Key_V, Qt::ControlModifier);
        f.w.before->setFocus();
        QTRY_COMPARE(Errors().size(), 1);
        QTRY_COMPARE(f.Focus(), f.Editor());
        QCOMPARE(f.Editor()->text(), QString("x1"));
    }

    void closingDropsThePendingChange() {
        Fixture f;
        f.Column(kN);
        f.Type("77");
        f.ds.Close();
        QVERIFY(!f.grid->EditorMode());
        QCOMPARE(f.Model()->columnCount(), 1);
        QVERIFY(f.writer.calls.empty());
        QVERIFY(Errors().isEmpty());
    }

    void editorFollowsItsCell() {
        Fixture f;
        f.Column(kName);
        f.Key(Qt::Key_F2);
        f.grid->horizontalHeader()->resizeSection(kId, 150);
        QCOMPARE(f.Editor()->geometry().topLeft(),
                 f.grid->visualRect(f.Model()->index(0, kName)).topLeft());
    }
};

int main(int argc, char** argv) {
    TTestApplication app(argc, argv);
    DBGridEditTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DBGridEditTest.moc"
