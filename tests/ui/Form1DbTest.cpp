// The two buttons of the main window against the real test databases (scripts/testdb.sh).
#include <QElapsedTimer>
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

// PostgreSQL as itself: the IBM i test driver's tables are made and read back through it.
void Direct(const std::vector<std::string>& statements) {
    dbtest::ExecAll(dbtest::Postgres(), statements);
}
QStringList Truth(const std::string& sql) {
    QStringList rows;
    for (const auto& row : dbtest::ReadRows(dbtest::Postgres(), sql))
        rows << QString::fromStdU16String(row);
    return rows;
}
bool IbmiAvailable() {
    return !dbtest::Env("AS400_TEST_IBMI_HOST_ODBCSYSINI").empty() && dbtest::Postgres().available;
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
    void Key(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
    void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // The host test with its default template (no provider file: IBM's driver name), on the IBM
    // i test driver at IBM's defaults; the table typed as Library.TableName.
    void RunHostTestOnIbmi(const std::string& typed) {
        Form1->Edit6->setText(Q(dbtest::Env("AS400_TEST_IBMI_HOST")));
        Form1->Edit7->setText(Q(dbtest::Env("AS400_TEST_PG_USER")));
        Form1->Edit8->setText(Q(dbtest::Env("AS400_TEST_PG_PASSWORD")));
        Form1->Edit10->setText(Q(typed));
        const SeenBox box = AnswerBox([&] { Press(Form1->Button2); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        Form1->DBGrid1->setFocus();
    }
    // The ODBC test on one of the test driver's data sources, the table bare (its library first
    // in the data source's DefaultLibraries).
    void RunOdbcTestOnIbmi(const char* dsnVariable, const std::string& typed) {
        Form1->Edit2->setText(Q(dbtest::Env(dsnVariable)));
        Form1->Edit3->setText(Q(dbtest::Env("AS400_TEST_PG_USER")));
        Form1->Edit4->setText(Q(dbtest::Env("AS400_TEST_PG_PASSWORD")));
        Form1->Edit5->setText("");
        Form1->Edit1->setText(Q(typed));
        const SeenBox box = AnswerBox([&] { Press(Form1->Button1); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        Form1->DBGrid1->setFocus();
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

    // The site's default: the host test reaches IBM's driver by its name, shows the rows, and an
    // edit of a file that is not journaled lands.
    void ibmiHostTestEditsAFileThatIsNotJournaled() {
        if (!IbmiAvailable()) QSKIP("IBM i test driver not set up");
        // The driver manager's directory with IBM's driver name registered and no provider file.
        const std::string saved = dbtest::Env("ODBCSYSINI");
        setenv("ODBCSYSINI", dbtest::Env("AS400_TEST_IBMI_HOST_ODBCSYSINI").c_str(), 1);
        Direct({"drop table if exists ibmi.window_edit",
                "create table ibmi.window_edit (id integer primary key, name varchar(20))",
                "insert into ibmi.window_edit values (1, 'one'), (2, 'two'), (3, 'three')"});
        RunHostTestOnIbmi("Ibmi.Window_Edit");
        setenv("ODBCSYSINI", saved.c_str(), 1);
        QCOMPARE(Form1->DBGrid1->GridModel()->rowCount(), 3);
        QCOMPARE(Form1->DBGrid1->GridModel()->headerData(1, Qt::Horizontal).toString(),
                 QString("NAME"));
        Form1->DBGrid1->SetSelectedIndex(1);
        Type("zed");
        const SeenBox box = AnswerBox([&] { Key(Qt::Key_Down); });
        QVERIFY2(!box.shown, qPrintable(box.text));
        QCOMPARE(Truth("select * from ibmi.window_edit order by id"),
                 (QStringList{"1:zed", "2:two", "3:three"}));
    }

    // Two identical rows of a file without a key: an edit of one is refused and changes
    // neither, at IBM's default commit mode and at *NONE, where nothing could be rolled back.
    void ibmiIdenticalRowsNeverChange_data() {
        QTest::addColumn<QString>("dsnVariable");
        QTest::addColumn<QString>("library");
        QTest::newRow("defaults") << "AS400_TEST_IBMI_DSN"
                                  << "ibmi";
        QTest::newRow("commit mode *NONE") << "AS400_TEST_IBMI_CMT0_DSN"
                                           << "ibmicmt0";
    }
    void ibmiIdenticalRowsNeverChange() {
        QFETCH(QString, dsnVariable);
        QFETCH(QString, library);
        if (!IbmiAvailable()) QSKIP("IBM i test driver not set up");
        const std::string t = library.toStdString() + ".window_twins";
        Direct({"drop table if exists " + t,
                "create table " + t + " (name varchar(10), qty integer)",
                "insert into " + t + " values ('a', 1), ('a', 1), ('b', 2)"});
        RunOdbcTestOnIbmi(qPrintable(dsnVariable), "window_twins order by name");
        QCOMPARE(Form1->DBGrid1->GridModel()->rowCount(), 3);
        Form1->DBGrid1->SetSelectedIndex(1);
        Type("9");
        const SeenBox box = AnswerBox([&] { Key(Qt::Key_Down); });
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
        QCOMPARE(Truth("select * from " + t + " order by name, qty"),
                 (QStringList{"a:1", "a:1", "b:2"}));
    }

    // A write waiting for another session's row lock ends at the statement time-out with the
    // error box (the driver does not count such a wait), and the window answers at once after.
    void ibmiWriteBlockedByARowLockEndsAtTheTimeOut() {
        if (!IbmiAvailable()) QSKIP("IBM i test driver not set up");
        Direct({"drop table if exists ibmi.window_locked",
                "create table ibmi.window_locked (id integer primary key, name varchar(20))",
                "insert into ibmi.window_locked values (1, 'one'), (2, 'two')"});
        Form1->ADOQuery1->SetCommandTimeout(2);
        RunOdbcTestOnIbmi("AS400_TEST_IBMI_DSN", "window_locked");
        TADOConnection holder;
        holder.SetConnectionString(AnsiToWide(dbtest::Postgres().OdbcText()));
        holder.Open();
        QVERIFY(ado::odbc::Succeeded(
            SQLSetConnectAttrW(holder.Handle()->Get(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)));
        dbtest::Exec(holder, "update ibmi.window_locked set name = name where id = 1");

        Form1->DBGrid1->SetSelectedIndex(1);
        Type("mine");
        QElapsedTimer waited;
        waited.start();
        const SeenBox box = AnswerBox([&] { Key(Qt::Key_Down); });
        const qint64 ms = waited.elapsed();
        QVERIFY(box.shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains("timeout", Qt::CaseInsensitive), qPrintable(box.text));
        // The bound is the point: two seconds, room for a slow machine, far from the minute of
        // the driver's own record wait.
        QVERIFY2(ms >= 1900 && ms < 15000, qPrintable(QString::number(ms)));
        QCOMPARE(Form1->ADOQuery1->State(), dsEdit);
        QCOMPARE(Form1->DBGrid1->InplaceEditor()->text(), QString("mine"));

        // At once after: the window takes keys again, and the row lands once the lock is gone.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QElapsedTimer answered;
        answered.start();
        Key(Qt::Key_End);
        QApplication::processEvents();
        QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));
        SQLEndTran(SQL_HANDLE_DBC, holder.Handle()->Get(), SQL_ROLLBACK);
        const SeenBox none = AnswerBox([&] { Key(Qt::Key_Down); });
        QVERIFY2(!none.shown, qPrintable(none.text));
        QCOMPARE(Truth("select * from ibmi.window_locked order by id"),
                 (QStringList{"1:mine", "2:two"}));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Form1DbTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1DbTest.moc"
