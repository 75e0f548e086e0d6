// The window in a session with regional formats of its own (ctest runs it under de_DE.UTF-8 and
// ps_AF.UTF-8, see tests/CMakeLists.txt): decimals shown, typed and written back on the real
// test databases, whatever the C library's locale says.
#include <QKeyEvent>
#include <QTest>
#include <clocale>
#include <string>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/NumberText.h"
#include "tests/support/DbTestEnv.h"
#include "tests/ui/Form1Fields.h"
#include "tests/ui/ModalBox.h"
#include "ui/Unit1.h"
#include "vcl/DBGridModel.h"

namespace {

// What the window shows of 12.50, -1234567.89, the double 3.25, the date 2024-02-29 and the
// timestamp 2024-02-29 13:05:09, and what the operator types for 12.75.
struct SessionTexts {
    const char* locale;  // QLocale::system().name()
    const char16_t* twelveFifty;
    const char16_t* negative;
    const char16_t* threeQuarter;
    const char16_t* date;
    const char16_t* stamp;
    const char16_t* typed;
};

const SessionTexts kSessions[] = {
    {"C", u"12.5", u"-1234567.89", u"3.25", u"2024-02-29", u"2024-02-29 13:05:09", u"12.75"},
    {"de_DE", u"12,5", u"-1234567,89", u"3,25", u"29.02.2024", u"29.02.2024 13:05:09", u"12,75"},
    {"ps_AF", u"\u06f1\u06f2\u066b\u06f5",
     u"-\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7\u066b\u06f8\u06f9", u"\u06f3\u066b\u06f2\u06f5",
     u"\u06f2\u06f0\u06f2\u06f4/\u06f2/\u06f2\u06f9",
     u"\u06f2\u06f0\u06f2\u06f4/\u06f2/\u06f2\u06f9 \u06f1\u06f3:\u06f0\u06f5:\u06f0\u06f9",
     u"\u06f1\u06f2\u066b\u06f7\u06f5"},
};

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

class Form1RegionalTest : public QObject {
    Q_OBJECT

    dbtest::Backend b;
    const SessionTexts* s = nullptr;

    vcl::DBGridModel* Model() const { return Form1->DBGrid1->GridModel(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
    // Runs in each session locale at the same time: the tables differ by locale too.
    std::string T(const std::string& base) const {
        return "regional_" + base + "_" + QLocale::system().name().toLower().toStdString() + "_" +
               b.name;
    }
    void Setup(const std::vector<std::string>& statements) { dbtest::ExecAll(b, statements); }
    // The ODBC test on a table, the grid focused on its first cell.
    void Show(const std::string& table) {
        form1test::FillOdbcTest(b, table);
        Form1->Button1->click();
        Form1->DBGrid1->setFocus();
    }
    // A column as text, in the database's own words.
    std::string AsText(const std::string& column) const {
        return "cast(" + column + " as " + b.textType + ")";
    }
    // What another client reads of a column, as the database writes it.
    QStringList ReadBack(const std::string& table, const std::string& order,
                         const std::string& column = "n") {
        return form1test::ReadBackRows(
            b, "select " + AsText(column) + " from " + table + " order by " + order);
    }
    // ASCII number text as the session writes it: its digits and decimal separator.
    static QString Session(const char* ascii) {
        return QString::fromStdU16String(ado::dataset::Localized(ascii));
    }
    // Typed as a keyboard of the locale sends it: one key event per character.
    void Type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }
    // A key whose handling must not end in the error box.
    void KeyWithoutError(Qt::Key key) {
        const SeenBox box = AnswerBox([&] { QTest::keyClick(QApplication::focusWidget(), key); });
        QVERIFY2(!box.shown, qPrintable(box.text));
    }
    void VerifyShownRow(const std::string& t) {
        Show(t);
        QCOMPARE(Model()->rowCount(), 2);
        QCOMPARE(Cell(0, 1), Q(s->twelveFifty));
        QCOMPARE(Cell(1, 1), Q(s->negative));
        QCOMPARE(Cell(0, 2), Q(s->threeQuarter));
        QCOMPARE(Cell(0, 3), Q(s->date));
        QCOMPARE(Cell(0, 4), Q(s->stamp));
    }
    std::string KindsTable() {
        const std::string t = T("kinds");
        Setup({"drop table if exists " + t,
               "create table " + t +
                   " (id integer primary key, n numeric(15,2), f double precision, d date, "
                   "ts timestamp)",
               "insert into " + t + " values (1, 12.50, 3.25, '2024-02-29', '2024-02-29 13:05:09')",
               "insert into " + t + " values (2, -1234567.89, -0.5, null, null)"});
        return t;
    }

  private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("pg") << QString("pg");
        QTest::newRow("sqlite") << QString("sqlite");
        QTest::newRow("mariadb") << QString("mariadb");
    }
    void init() {
        QFETCH_GLOBAL(QString, backend);
        b = dbtest::ByName(backend.toStdString());
        if (!b.available) QSKIP(qPrintable(backend + " test database not set up"));
        s = nullptr;
        for (const SessionTexts& candidate : kSessions)
            if (QLocale::system().name() == QLatin1String(candidate.locale)) s = &candidate;
        if (s == nullptr) QSKIP(qPrintable("no texts for the session " + QLocale::system().name()));
        Application->CreateForm(Form1);
        Form1->ShowWithCommand(SW_SHOWDEFAULT);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() {
        delete Form1;
        Form1 = nullptr;
    }

    void shownInTheSessionFormats() { VerifyShownRow(KindsTable()); }

    void typedDecimalIsWrittenWhenTheRowIsLeft() {
        const std::string t = KindsTable();
        Show(t);
        Form1->DBGrid1->SetSelectedIndex(1);
        Type(Q(s->typed));
        QCOMPARE(Form1->DBGrid1->InplaceEditor()->text(), Q(s->typed));
        KeyWithoutError(Qt::Key_Down);
        QCOMPARE(ReadBack(t, "id"), (QStringList{"12.75", "-1234567.89"}));
        QCOMPARE(Cell(0, 1), Q(s->typed));
    }

    // Without a key the row is found by all its values: the one held in memory must be the
    // database's exactly, or the change lands on a row that only looks the same.
    void keylessChangeTouchesOnlyItsRow() {
        // A numeric(15,2) held as a double locates no row.
        if (!b.exactDecimals) QSKIP("no exact decimals");
        const std::string t = T("keyless");
        Setup({"drop table if exists " + t, "create table " + t + " (n numeric(15,2))",
               "insert into " + t + " values (12.50)", "insert into " + t + " values (12.00)"});
        Show(t);
        const QString shown = Cell(0, 0);  // the first row inserted, 12.50
        Type(Q(s->typed));
        KeyWithoutError(Qt::Key_Down);
        QCOMPARE(ReadBack(t, "n"), (QStringList{"12.00", "12.75"}));
        QCOMPARE(shown, Q(s->twelveFifty));
    }

    // A typed decimal lands exactly as typed, past four places too, or is refused before
    // anything is written; the cell shows the value held with four places. sqliteodbc reports
    // numeric columns as doubles, which keep no scale: there every value lands, as SQLite
    // writes a double.
    void typedDecimalLandsAsTypedOrIsRefused() {
        struct Case {
            const char* column;  // n numeric(15,5), m numeric(15,2)
            const char* typed;   // in ASCII, typed in the session's form
            const char* stored;  // read back as text; null where the column refuses it
            const char* shown;   // the cell afterwards, in ASCII
            const char* sqliteStored;
            const char* sqliteShown;
        };
        const Case cases[] = {
            {"n", "1.23456", "1.23456", "1.2346", "1.23456", "1.23456"},
            {"n", "-98765.43219", "-98765.43219", "-98765.4322", "-98765.43219", "-98765.43219"},
            {"n", "0.00001", "0.00001", "0", "1.0e-05", "0.00001"},
            {"m", "2.500", "2.50", "2.5", "2.5", "2.5"},  // the same value: it lands exactly
            {"n", "1.234561", nullptr, nullptr, "1.234561", "1.234561"},
            {"m", "1.234", nullptr, nullptr, "1.234", "1.234"},
        };
        const std::string t = T("exact");
        for (const Case& c : cases) {
            Setup({"drop table if exists " + t,
                   "create table " + t +
                       " (id integer primary key, n numeric(15,5), m numeric(15,2))",
                   "insert into " + t + " values (1, null, null)",
                   "insert into " + t + " values (2, null, null)"});
            Show(t);
            const int column = c.column[0] == 'n' ? 1 : 2;
            Form1->DBGrid1->SetSelectedIndex(column);
            Type(Session(c.typed));
            const char* stored = b.exactDecimals ? c.stored : c.sqliteStored;
            if (stored != nullptr) {
                KeyWithoutError(Qt::Key_Down);
                QCOMPARE(ReadBack(t, "id", c.column), (QStringList{stored, ""}));
                QCOMPARE(Cell(0, column), Session(b.exactDecimals ? c.shown : c.sqliteShown));
                continue;
            }
            const SeenBox box =
                AnswerBox([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); });
            const int scale = column == 1 ? 5 : 2;
            QCOMPARE(box.text, "'" + Session(c.typed) + "' is not a valid value for field '" +
                                   c.column + "'. The field holds " + QString::number(scale) +
                                   " decimal places.");
            QCOMPARE(Model()->CurrentRow(), 0);
            KeyWithoutError(Qt::Key_Escape);
            KeyWithoutError(Qt::Key_Escape);
            QCOMPARE(ReadBack(t, "id", c.column), (QStringList{"", ""}));
        }
    }

    // A stored decimal with more places than the cell shows: the editor opens on all of them,
    // so that a text typed and taken back writes the value the database holds.
    void editorOpensOnEveryPlaceOfAStoredDecimal() {
        if (!b.exactDecimals) QSKIP("no exact decimals");
        const std::string t = T("places");
        Setup({"drop table if exists " + t,
               "create table " + t + " (id integer primary key, n numeric(6,6))",
               "insert into " + t + " values (1, 0.999959)",
               "insert into " + t + " values (2, 0)"});
        Show(t);
        Form1->DBGrid1->SetSelectedIndex(1);
        QCOMPARE(Cell(0, 1), Session("1"));
        KeyWithoutError(Qt::Key_F2);
        QCOMPARE(Form1->DBGrid1->InplaceEditor()->text(), Session("0.999959"));
        KeyWithoutError(Qt::Key_End);
        Type(Session("1"));
        KeyWithoutError(Qt::Key_Backspace);
        KeyWithoutError(Qt::Key_Return);
        KeyWithoutError(Qt::Key_Down);
        QCOMPARE(ReadBack(t, "id"), (QStringList{"0.999959", "0.000000"}));
    }

    void commaLocaleInTheCLibraryChangesNothing() {
        const std::string t = KindsTable();
        struct Restore {
            std::string saved = std::setlocale(LC_ALL, nullptr);
            ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
        } restore;
        QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr);
        VerifyShownRow(t);
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    Form1RegionalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1RegionalTest.moc"
