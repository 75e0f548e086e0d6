// The grid of the main window driven by the ODBC test on the real test databases.
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include "ado/ADOQuery.h"
#include "tests/ado/DbTestEnv.h"
#include "tests/ui/ModalBox.h"
#include "ui/Unit1.h"
#include "vcl/DBGridModel.h"

class Form1GridTest : public QObject {
    Q_OBJECT

    dbtest::Backend b;

    TDBGridModel* Model() const { return Form1->DBGrid1->GridModel(); }
    void VerifyEmptyLayout() const {
        QCOMPARE(Model()->rowCount(), 1);
        QCOMPARE(Model()->columnCount(), 1);
        QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(Form1->DBGrid1->horizontalHeader()->sectionSize(0), 64);
        QCOMPARE(Form1->DBGrid1->verticalHeader()->width(), 11);
        QCOMPARE(Model()->CurrentRow(), -1);
        QVERIFY(!Form1->DBGrid1->verticalScrollBar()->isVisible());
    }
    void Setup(const std::vector<std::string>& statements) {
        TADOConnection c;
        c.SetConnectionString(AnsiToWide(b.OdbcText()));
        c.Open();
        for (const auto& s : statements) dbtest::Exec(c, s);
    }
    // The ODBC test's fields for this backend and a table.
    void Fill(const std::string& table) {
        Form1->Edit2->SetText(b.dsn);
        Form1->Edit3->SetText(b.user);
        Form1->Edit4->SetText(b.password);
        Form1->Edit5->SetText("");
        Form1->Edit1->SetText(table);
    }
    std::string T(const std::string& base) const { return "form1_" + base + "_" + b.name; }
    // The rows as another client reads them: "id:name" in key order.
    QStringList ReadBack(const std::string& table) {
        TADOConnection c;
        c.SetLoginPrompt(false);
        c.SetConnectionString(AnsiToWide(b.OdbcText()));
        TADOQuery q;
        q.SetConnection(&c);
        q.SQL().Add("select id, name from " + table + " order by id");
        c.Open();
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof() || q.RecNo() == q.RecordCount(); q.Next()) {
            if (q.RecordCount() == 0) break;
            rows << QString::fromStdU16String(q.Fields(0).DisplayText() + u":" +
                                              q.Fields(1).DisplayText());
            if (q.RecNo() == q.RecordCount()) break;
        }
        return rows;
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
        b = backend == "pg" ? dbtest::Postgres() : dbtest::Sqlite();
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
        QTest::newRow("pg") << QString("pg");
        QTest::newRow("sqlite") << QString("sqlite");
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
        QVERIFY(!Form1->DBGrid1->verticalScrollBar()->isVisible());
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
        QCOMPARE(Model()->headerData(0, Qt::Horizontal).toString(), QString("code"));
        QCOMPARE(Model()->headerData(2, Qt::Horizontal).toString(), QString("note"));
        QCOMPARE(Model()->index(1, 0).data().toString(), QString("def"));
        QCOMPARE(Form1->DBGrid1->currentIndex(), Model()->index(0, 0));
        QVERIFY(Form1->DBGrid1->verticalScrollBar()->isVisible());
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
        const SeenBox box = AnswerBox([&] { Key(Qt::Key_Down); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains("unique", Qt::CaseInsensitive), qPrintable(box.text));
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
