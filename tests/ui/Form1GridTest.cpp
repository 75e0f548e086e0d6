// The grid of the main window driven by the ODBC test on the real test databases.
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ado/components/ADOQuery.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/Waits.h"
#include "tests/ui/Form1Fields.h"
#include "tests/ui/ModalBox.h"
#include "ui/Unit1.h"
#include "vcl/DBGridModel.h"

class Form1GridTest : public QObject {
    Q_OBJECT

    dbtest::Backend b;

    vcl::DBGridModel* Model() const { return Form1->DBGrid1->GridModel(); }
    void VerifyEmptyLayout() const {
        QCOMPARE(Model()->rowCount(), 1);
        QCOMPARE(Model()->columnCount(), 1);
        QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(Form1->DBGrid1->horizontalHeader()->sectionSize(0), 64);
        QCOMPARE(Form1->DBGrid1->verticalHeader()->width(), 11);
        QCOMPARE(Model()->CurrentRow(), -1);
        QVERIFY(!Form1->DBGrid1->VertScrollBar()->isVisible());
    }
    void Setup(const std::vector<std::string>& statements) { dbtest::ExecAll(b, statements); }
    void Fill(const std::string& table) { form1test::FillOdbcTest(b, table); }
    std::string T(const std::string& base) const { return "form1_" + base + "_" + b.name; }
    // The rows as another client reads them: "id:name" in key order.
    QStringList ReadBack(const std::string& table) {
        return form1test::ReadBackRows(b, "select id, name from " + table + " order by id");
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : Form1->DBGrid1, Qt::Key(key), mods);
    }
    void Type(const char* text) {
        for (const char* c = text; *c != 0; ++c)
            QTest::keyClicks(QApplication::focusWidget(), QString(QChar(*c)));
    }
    void ShowEditable(const std::string& t) {
        Setup({"drop table if exists " + t,
               "create table " + t + " (id integer primary key, name varchar(10))",
               "insert into " + t + " values (1, 'one')", "insert into " + t + " values (2, 'two')",
               "insert into " + t + " values (3, 'three')"});
        Fill(t);
        Form1->Button1->click();
        QCOMPARE(Model()->rowCount(), 3);
        Form1->DBGrid1->setFocus();
    }

  private slots:
    void init() {
        QFETCH_GLOBAL(QString, backend);
        b = dbtest::ByName(backend.toStdString());
        if (!b.available) QSKIP(qPrintable(backend + " test database not set up"));
        Application->CreateForm(Form1);
        Form1->ShowWithCommand(SW_SHOWDEFAULT);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() {
        delete Form1;
        Form1 = nullptr;
    }
    void initTestCase_data() {
        QTest::addColumn<QString>("backend");
        for (const dbtest::Backend& backend : dbtest::Backends())
            QTest::newRow(backend.name.c_str()) << QString::fromStdString(backend.name);
    }

    void emptyAtStartAndAfterAFailedTest() {
        VerifyEmptyLayout();
        Form1->DBGrid1->setFocus();
        for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab, Qt::Key_End})
            QTest::keyClick(Form1->DBGrid1, Qt::Key(key));
        VerifyEmptyLayout();
        QCOMPARE(QApplication::focusWidget(), Form1->DBGrid1);

        const std::string t = T("shown");
        Setup({"drop table if exists " + t, "create table " + t + " (id integer, name varchar(8))",
               "insert into " + t + " values (1, 'a')", "insert into " + t + " values (2, 'b')"});
        Fill(t);
        Form1->Button1->click();
        QCOMPARE(Model()->rowCount(), 2);
        Fill(T("missing"));
        const SeenBox box = AnswerBox([] { Form1->Button1->click(); });
        QVERIFY(box.shown);
        VerifyEmptyLayout();
    }

    void secondTestEmptiesTheGridThenShowsItsOwnColumns() {
        const std::string first = T("first");
        const std::string second = T("second");
        Setup({"drop table if exists " + first, "drop table if exists " + second,
               "create table " + first + " (id integer, name varchar(10))",
               "insert into " + first + " values (1, 'x')",
               "create table " + second + " (code char(3), amount integer, note varchar(5))",
               "insert into " + second + " values ('abc', 5, 'n')",
               "insert into " + second + " values ('def', 6, null)"});
        Fill(first);
        Form1->Button1->click();
        QCOMPARE(Model()->columnCount(), 2);
        QVERIFY(!Form1->DBGrid1->VertScrollBar()->isVisible());
        QHeaderView* titles = Form1->DBGrid1->horizontalHeader();
        const int computed = titles->sectionSize(0);
        titles->resizeSection(0, computed + 100);

        // The same test again: the widened column falls back.
        std::vector<int> columnsAtReset;
        connect(Model(), &QAbstractItemModel::modelReset, this,
                [&] { columnsAtReset.push_back(Model()->columnCount()); });
        Form1->Button1->click();
        QCOMPARE(titles->sectionSize(0), computed);

        columnsAtReset.clear();
        Fill(second);
        Form1->Button1->click();
        QCOMPARE(columnsAtReset, (std::vector<int>{1, 3}));  // empty first, then the new result
        QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromStdString(b.Stored(std::string("code"))));
        QCOMPARE(Model()->headerData(2, Qt::Horizontal).toString(),
                 QString::fromStdString(b.Stored(std::string("note"))));
        QCOMPARE(Model()->index(1, 0).data().toString(), QString("def"));
        QCOMPARE(Form1->DBGrid1->currentIndex(), Model()->index(0, 0));
        QVERIFY(Form1->DBGrid1->VertScrollBar()->isVisible());
    }

    void changesAreWrittenWhenTheRowIsLeft() {
        const std::string t = T("edit");
        ShowEditable(t);
        Form1->DBGrid1->SetSelectedIndex(1);
        Type("zed");
        QCOMPARE(ReadBack(t)[0], QString("1:one"));  // nothing yet
        Key(Qt::Key_Down);
        QCOMPARE(ReadBack(t), (QStringList{"1:zed", "2:two", "3:three"}));

        // Esc before moving: nothing written.
        Type("abc");
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        Key(Qt::Key_Down);
        QCOMPARE(ReadBack(t), (QStringList{"1:zed", "2:two", "3:three"}));

        // Delete asks; OK deletes at once.
        bool asked = false;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            asked = box->text() == "Delete record?";
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "OK") button->click();
        });
        Key(Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(asked);
        QTRY_COMPARE(QApplication::focusWidget(), Form1->DBGrid1);  // back once the box is gone
        QCOMPARE(ReadBack(t), (QStringList{"1:zed", "2:two"}));
        QCOMPARE(Form1->ADOQuery1->RecNo(), 2);

        // A new row at the end; an untouched one after it goes again.
        Key(Qt::Key_Down);
        QCOMPARE(Form1->ADOQuery1->State(), dsInsert);
        Form1->DBGrid1->SetSelectedIndex(0);
        Type("9");
        Key(Qt::Key_Tab);
        Type("nine");
        Key(Qt::Key_Down);
        QCOMPARE(Form1->ADOQuery1->State(), dsInsert);
        Key(Qt::Key_Up);
        QCOMPARE(Form1->ADOQuery1->State(), dsBrowse);
        QCOMPARE(ReadBack(t), (QStringList{"1:zed", "2:two", "9:nine"}));
        QCOMPARE(Model()->rowCount(), 3);
    }

    void aRefusedWriteShowsTheProviderMessageAndKeepsTheRow() {
        const std::string t = T("refused");
        Setup({"drop table if exists " + t,
               "create table " + t + " (id integer primary key, name varchar(10) unique)",
               "insert into " + t + " values (1, 'one')",
               "insert into " + t + " values (2, 'two')"});
        Fill(t);
        Form1->Button1->click();
        Form1->DBGrid1->setFocus();
        Form1->DBGrid1->SetSelectedIndex(1);
        Type("two");
        StderrCapture err;
        const SeenBox box = AnswerBox([&] { Key(Qt::Key_Down); });
        const std::vector<std::string> lines = err.Lines();
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QString::fromStdString(b.uniqueWord), Qt::CaseInsensitive),
                 qPrintable(box.text));
        // And in one line on standard error, as the box says it, without a password.
        QCOMPARE(lines.size(), size_t{1});
        const QString line = QString::fromStdString(lines[0]);
        QString said = box.text.section(u'\n', 0, 0);
        if (said.endsWith(u'.')) said.chop(1);  // the box ends a sentence
        QVERIFY2(line.startsWith(QString(program_invocation_short_name) + ": " + said),
                 qPrintable(line));
        QVERIFY2(line.contains(QString::fromStdString(b.uniqueWord), Qt::CaseInsensitive),
                 qPrintable(line));
        QVERIFY(b.password.empty() || !line.contains(QString::fromStdString(b.password)));
        // Nothing moved: the row is still being changed, the editor keeps the text.
        QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
        QCOMPARE(Form1->ADOQuery1->RecNo(), 1);
        QCOMPARE(Form1->DBGrid1->SelectedIndex(), 1);
        QVERIFY(Form1->DBGrid1->EditorMode());
        QCOMPARE(Form1->DBGrid1->InplaceEditor()->text(), QString("two"));
        // Back in the window (a window manager activates it again), the editor has the focus.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QCOMPARE(QApplication::focusWidget(), Form1->DBGrid1->InplaceEditor());
        QCOMPARE(ReadBack(t), (QStringList{"1:one", "2:two"}));

        // Corrected, the same move writes it.
        Key(Qt::Key_A, Qt::ControlModifier);
        Type("uno");
        Key(Qt::Key_Down);
        QCOMPARE(Form1->ADOQuery1->State(), dsBrowse);
        QCOMPARE(Form1->ADOQuery1->RecNo(), 2);
        QCOMPARE(ReadBack(t), (QStringList{"1:uno", "2:two"}));
    }

    void pendingChangeIsLostByTheNextTest() {
        const std::string t = T("lost");
        ShowEditable(t);
        Form1->DBGrid1->SetSelectedIndex(1);
        Type("gone");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(ReadBack(t), (QStringList{"1:one", "2:two", "3:three"}));
        QCOMPARE(Form1->ADOQuery1->State(), dsBrowse);
        QCOMPARE(Model()->index(0, 1).data().toString(), QString("one"));
        QVERIFY(!Form1->DBGrid1->EditorMode());
    }

    // A click on a test button while the grid holds typed text: the text is written before the
    // focus moves. A text that cannot be converted fails there, the click runs no test and the
    // editor keeps the text; one that converts is written and the test then drops it.
    void clickOnATestButtonWritesThePendingTextFirst() {
        const std::string t = T("click");
        ShowEditable(t);
        if (b.HostByDefault()) {
            Form1->Edit6->setText(QString::fromStdString(b.host));
            Form1->Edit7->setText(QString::fromStdString(b.user));
            Form1->Edit8->setText(QString::fromStdString(b.password));
            Form1->Edit10->setText(QString::fromStdString(t));
        }
        const QStringList stored{"1:one", "2:two", "3:three"};
        QLineEdit* editor = Form1->DBGrid1->InplaceEditor();
        for (int round = 0; round < 2; ++round) {
            for (TButton* button : {Form1->Button1, Form1->Button2}) {
                const QString which = QString("%1, round %2").arg(button->objectName()).arg(round);
                // Back in the grid on the first row, with "abc" pasted into the integer key.
                if (!Form1->ADOQuery1->Active()) Form1->Button1->click();
                Form1->DBGrid1->setFocus();
                Form1->DBGrid1->SetSelectedIndex(0);
                Key(Qt::Key_F2);
                QApplication::clipboard()->setText("abc");
                Key(Qt::Key_A, Qt::ControlModifier);
                Key(Qt::Key_V, Qt::ControlModifier);
                QCOMPARE(editor->text(), QString("abc"));

                QSignalSpy clicks(button, &TButton::OnClick);
                SeenBox box = AnswerBox([&] { QTest::mouseClick(button, Qt::LeftButton); });
                QVERIFY2(box.shown, qPrintable(which));
                QCOMPARE(box.icon, QMessageBox::Critical);
                QVERIFY2(box.text.contains("'abc' is not a valid"), qPrintable(box.text));
                QVERIFY(testwait::Settled());  // nothing comes later either
                QCOMPARE(clicks.count(), 0);
                QVERIFY(Form1->ADOQuery1->Active());
                QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
                QCOMPARE(Form1->ADOQuery1->RecNo(), 1);
                QVERIFY(Form1->DBGrid1->EditorMode());
                QCOMPARE(editor->text(), QString("abc"));
                Form1->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(Form1));
                QCOMPARE(QApplication::focusWidget(), editor);

                // A text that converts: in the field once the button is pressed, then the test.
                Key(Qt::Key_A, Qt::ControlModifier);
                Type("42");
                QTest::mousePress(button, Qt::LeftButton);
                QCOMPARE(Form1->ADOQuery1->Fields(0).Text(), std::u16string(u"42"));
                QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
                QCOMPARE(QApplication::focusWidget(), button);
                box = AnswerBox([&] { QTest::mouseRelease(button, Qt::LeftButton); });
                QCOMPARE(clicks.count(), 1);
                // The host test reaches only the server the provider is registered for;
                // elsewhere it ends in the warning, never in the conversion message.
                if (box.shown) QCOMPARE(box.icon, QMessageBox::Warning);
                QVERIFY(!(b.HostByDefault() && box.shown));
                QCOMPARE(ReadBack(t), stored);
                QVERIFY(!Form1->DBGrid1->EditorMode());
            }
        }
    }

    // A write refused during a move from the grid's scroll bar: the provider's error in the box,
    // nothing written, the row still being changed, the view where it was.
    void aRefusedWriteFromTheScrollBarRestoresTheView() {
        const std::string t = T("scrollbar");
        std::vector<std::string> setup{
            "drop table if exists " + t,
            "create table " + t + " (id integer primary key, name varchar(10) unique)"};
        for (int i = 1; i <= 40; ++i)
            setup.push_back("insert into " + t + " values (" + std::to_string(i) + ", 'n" +
                            std::to_string(i) + "')");
        Setup(setup);
        Fill(t);
        Form1->Button1->click();
        QCOMPARE(Model()->rowCount(), 40);
        QScrollBar* bar = Form1->DBGrid1->VertScrollBar();
        QScrollBar* rows = Form1->DBGrid1->verticalScrollBar();
        Form1->DBGrid1->setFocus();
        Form1->DBGrid1->SetSelectedIndex(1);
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageDown);
        const int recNo = Form1->ADOQuery1->RecNo();
        const int top = rows->value();
        QVERIFY(top > 0);
        // The table is shown in the server's order (MariaDB reads it by the name index), so the
        // row is known by its key, not by its position.
        bool isNumber = false;
        const int id = Model()->index(recNo - 1, 0).data().toString().toInt(&isNumber);
        QVERIFY(isNumber && id >= 1 && id <= 40);
        const QString taken = QString("n%1").arg(id % 40 + 1);
        Type(qPrintable(taken));
        QCOMPARE(Form1->ADOQuery1->State(), dsEdit);

        for (auto action : {QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderPageStepAdd}) {
            const SeenBox box = AnswerBox([&] { bar->triggerAction(action); });
            QVERIFY(box.shown);
            QCOMPARE(box.icon, QMessageBox::Critical);
            // The database's own refusal of the duplicate, in each driver's words.
            QVERIFY2(box.text.contains("unique", Qt::CaseInsensitive) ||
                         box.text.contains("duplicate", Qt::CaseInsensitive),
                     qPrintable(box.text));
            QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
            QCOMPARE(Form1->ADOQuery1->RecNo(), recNo);
            QCOMPARE(rows->value(), top);
            QCOMPARE(bar->value(), recNo - 1);
            QCOMPARE(Form1->DBGrid1->SelectedIndex(), 1);
            QCOMPARE(Form1->DBGrid1->InplaceEditor()->text(), taken);
            const QStringList now = ReadBack(t);
            QCOMPARE(now.size(), 40);
            QCOMPARE(now[id - 1], QString("%1:n%1").arg(id));
        }
        // Corrected, the bar moves on and the row is written.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Key(Qt::Key_A, Qt::ControlModifier);
        Type("fixed");
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(Form1->ADOQuery1->State(), dsBrowse);
        QCOMPARE(Form1->ADOQuery1->RecNo(), 1);
        QCOMPARE(bar->value(), 0);
        // That row and no other.
        QStringList expected;
        for (int i = 1; i <= 40; ++i)
            expected << (i == id ? QString("%1:fixed").arg(i) : QString("%1:n%1").arg(i));
        QCOMPARE(ReadBack(t), expected);
    }

    // Down on the last row, a number typed and emptied again, Down again: a new row without a
    // single value, which every database takes in its own form and fills with the defaults.
    void anEmptiedNewRowIsWrittenWithTheDefaults() {
        const std::string t = T("defaults");
        Setup({"drop table if exists " + t,
               "create table " + t + " (id integer default 7, name varchar(10) default 'dflt')",
               "insert into " + t + " values (1, 'one')"});
        Fill(t);
        Form1->Button1->click();
        Form1->DBGrid1->setFocus();
        Key(Qt::Key_Down);
        QCOMPARE(Form1->ADOQuery1->State(), dsInsert);
        Form1->DBGrid1->SetSelectedIndex(0);
        Type("5");
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Down);  // written, and a new row after it
        QCOMPARE(ReadBack(t), (QStringList{"1:one", "7:dflt"}));
        Key(Qt::Key_Up);
        QCOMPARE(Form1->ADOQuery1->State(), dsBrowse);
        QCOMPARE(Model()->rowCount(), 2);
        // The grid shows the row as stored, where the database hands a new row back.
        if (!b.readsNewRowBack) return;
        QCOMPARE(Model()->index(1, 0).data().toString(), QString("7"));
        QCOMPARE(Model()->index(1, 1).data().toString(), QString("dflt"));
    }

    void typingIntoAnEmptyTableStartsANewRow() {
        const std::string t = T("empty");
        Setup({"drop table if exists " + t,
               "create table " + t + " (id integer primary key, name varchar(10))"});
        Fill(t);
        Form1->Button1->click();
        Form1->DBGrid1->setFocus();
        Type("5");
        QCOMPARE(Form1->ADOQuery1->State(), dsInsert);
        Key(Qt::Key_Tab);
        Type("five");
        Key(Qt::Key_Return);
        Form1->ADOQuery1->Post();
        QCOMPARE(ReadBack(t), (QStringList{"5:five"}));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Form1GridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1GridTest.moc"
