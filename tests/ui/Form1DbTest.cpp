// The two buttons of the main window against the real test databases (scripts/testdb.sh).
#include <QTest>
#include <optional>

#include "tests/support/DbTestEnv.h"
#include "tests/ui/ModalBox.h"
#include "ui/Unit1.h"
#include "vcl/DBGridModel.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

dbtest::Backend ByName(const QString& name) { return dbtest::ByName(name.toStdString()); }

void Create(const dbtest::Backend& b, const std::string& table, const std::string& rows) {
    TADOConnection setup;
    setup.SetConnectionString(AnsiToWide(b.OdbcText()));
    setup.Open();
    dbtest::Exec(setup, "drop table if exists " + table);
    dbtest::Exec(setup, "create table " + table + " (id integer primary key, name varchar(20))");
    dbtest::Exec(setup, "insert into " + table + " values " + rows);
}

}  // namespace

class Form1DbTest : public QObject {
    Q_OBJECT

    dbtest::Backend b;
    QString table;

    void Press(QWidget* button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
    }

  private slots:
    void init() {
        Application->CreateForm(Form1);
        Form1->ShowWithCommand(SW_SHOWDEFAULT);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() {
        delete Form1;
        Form1 = nullptr;
    }

    void buttons_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("hostTest");
        for (const dbtest::Backend& backend : dbtest::Backends())
            QTest::newRow(("ODBC test, " + backend.name).c_str())
                << QString::fromStdString(backend.name) << false;
        // Where the host provider is registered for the backend's driver.
        for (const dbtest::Backend& backend : dbtest::Backends())
            if (backend.HasHost())
                QTest::newRow(("IBMDA400 test, " + backend.name).c_str())
                    << QString::fromStdString(backend.name) << true;
    }
    void buttons() {
        QFETCH(QString, backend);
        QFETCH(bool, hostTest);
        b = ByName(backend);
        if (!b.available) QSKIP("test database not set up");
        table = "window_rows_" + backend;
        Create(b, table.toStdString(), "(1, 'one'), (2, 'two'), (3, 'three')");
        std::optional<dbtest::HostRegistration> registration;
        if (hostTest) registration.emplace(b);
        TEdit* tableField = hostTest ? Form1->Edit10 : Form1->Edit1;
        // The host test's field asks for Library.TableName: the default library of a host test's
        // login need not be the data source's.
        const QString typed = hostTest && !b.library.empty() ? Q(b.library) + "." + table : table;
        QWidget* button = hostTest ? static_cast<QWidget*>(Form1->Button2) : Form1->Button1;
        if (hostTest) {
            Form1->Edit6->setText(Q(b.host));
            Form1->Edit7->setText(Q(b.user));
            Form1->Edit8->setText(Q(b.password));
        } else {
            Form1->Edit2->setText(Q(b.dsn));
            Form1->Edit3->setText(Q(b.user));
            Form1->Edit4->setText(Q(b.password));
        }

        // A good table: no warning, the grid shows every row.
        tableField->setText(typed);
        SeenBox box = AnswerBox([&] { Press(button); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        QVERIFY(Form1->ADOConnection1->Connected());
        QVERIFY(Form1->ADOQuery1->Active());
        QCOMPARE(Form1->ADOQuery1->RecordCount(), 3);
        QCOMPARE(Form1->DBGrid1->GridModel()->rowCount(), 3);
        QCOMPARE(QApplication::focusWidget(), button);

        // A missing table: the warning; the connection stays open, the grid empties.
        tableField->setText(typed + "_missing");
        box = AnswerBox([&] { Press(button); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(Form1->ADOConnection1->Connected());
        QVERIFY(!Form1->ADOQuery1->Active());
        QCOMPARE(QApplication::focusWidget(), button);

        // A refused password: the warning, and everything closed.
        tableField->setText(typed);
        if (b.ChecksPasswords()) {
            (hostTest ? Form1->Edit8 : Form1->Edit4)->setText("wrong");
            box = AnswerBox([&] { Press(button); });
            QVERIFY(box.shown);
            QVERIFY(!Form1->ADOConnection1->Connected());
            QVERIFY(!Form1->ADOQuery1->Active());
        }
    }

    // 主機名稱 (the initial catalog) selects the database whose table the ODBC test shows.
    void initialCatalog() {
        b = dbtest::MariaDb();
        if (!b.available) QSKIP("test database not set up");
        const std::string catalog = dbtest::Env("AS400_TEST_MARIADB_CATALOG");
        Create(b, "window_catalog", "(1, 'default')");
        Create(b, catalog + ".window_catalog", "(1, 'catalog'), (2, 'second')");
        Form1->Edit2->setText(Q(b.dsn));
        Form1->Edit3->setText(Q(b.user));
        Form1->Edit4->setText(Q(b.password));
        Form1->Edit1->setText("window_catalog");

        Form1->Edit5->setText(" " + Q(catalog) + " ");
        SeenBox box = AnswerBox([&] { Press(Form1->Button1); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        QCOMPARE(Form1->DBGrid1->GridModel()->rowCount(), 2);
        QCOMPARE(Form1->DBGrid1->GridModel()->index(0, 1).data().toString(), QString("catalog"));

        Form1->Edit5->setText("");
        box = AnswerBox([&] { Press(Form1->Button1); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        QCOMPARE(Form1->DBGrid1->GridModel()->rowCount(), 1);
        QCOMPARE(Form1->DBGrid1->GridModel()->index(0, 1).data().toString(), QString("default"));

        // An unknown database: the warning, and everything closed.
        Form1->Edit5->setText("no_such_database_x");
        box = AnswerBox([&] { Press(Form1->Button1); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(!Form1->ADOConnection1->Connected());
        QVERIFY(!Form1->ADOQuery1->Active());
        QCOMPARE(Form1->DBGrid1->GridModel()->columnCount(), 1);
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Form1DbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1DbTest.moc"
