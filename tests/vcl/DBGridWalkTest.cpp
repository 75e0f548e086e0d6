// A seeded random walk of an operator in the grid over real PostgreSQL and SQLite tables, with
// another client changing rows in between. After every step the table, read through a second
// connection, must hold exactly the grid's rows, except rows that the other client changed since
// the grid read them; a write of such a row must be refused unless it touches none of the other
// client's columns (a table with a key), and is always refused without a key.
//
// AS400_WALK_STEPS (default 120) and AS400_WALK_SEED (default 1) choose the walk;
// scripts/grid-walk.sh runs long ones.

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DataSet.h"
#include "ado/dataset/DataSource.h"
#include "ado/dataset/FieldText.h"
#include "ado/odbc/OdbcRowWriter.h"
#include "base/FormatSettings.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/Waits.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/DBGridModel.h"

using namespace ado::dataset;

namespace {

int EnvInt(const char* name, int fallback) {
    const std::string v = dbtest::Env(name);
    return v.empty() ? fallback : std::atoi(v.c_str());
}

// A value as a key that tells every value apart exactly.
std::string Exact(const TValue& v) {
    char buf[64];
    if (IsNullValue(v)) return "NULL";
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
    if (const auto* n = std::get_if<TBcd>(&v))
        return n->overflow ? "ovf:" + n->exact : std::to_string(n->scaled) + "/" + n->exact;
    if (const auto* d = std::get_if<TDate>(&v)) {
        std::snprintf(buf, sizeof buf, "%d-%d-%d", d->year, d->month, d->day);
        return buf;
    }
    if (const auto* s = std::get_if<std::u16string>(&v)) return "'" + text::Utf16ToUtf8(*s) + "'";
    return "?";
}

// Column c of a row key.
std::string Cell(std::string row, int c) {
    for (int i = 0; i < c; ++i) row = row.substr(row.find('|') + 1);
    return row.substr(0, row.find('|'));
}

std::string RowKey(const Snapshot& s, int row) {
    std::string out;
    for (int c = 0; c < s.ColumnCount(); ++c) out += (c ? "|" : "") + Exact(s.Value(c, row));
    return out;
}

struct Table {
    const char* name;
    bool keyed;
    const char* columns;  // with the double's type as %s
    const char* rows;     // values of the first rows
};

const Table kTables[] = {
    {"keyed", true,
     "(id integer primary key, name varchar(10), qty integer, f %s, n numeric(12,6), "
     "d date, flag varchar(1) default 'N')",
     "(1, 'a', 1, 0.5, 1.123456, '2024-01-02', null), (2, 'b', null, 0.1, 2, null, 'Y'), "
     "(3, 'a', 1, 0.5, 1.123456, '2024-01-02', null)"},
    // The default only where a new row without a key is read back as stored (not on IBM i).
    {"keyless", false, "(name varchar(10), qty integer, f %s, flag varchar(1)%s)",
     "('a', 1, 0.5, null), ('a', 1, 0.5, null), ('b', 2, null, 'Y'), ('c', null, 0.25, 'N')"},
};

// The backends walked; each walks its own seeds.
const char* const kWalked[] = {"pg", "sqlite", "ibmi", "ibmi_cmt0", "ibmi_extcol"};
unsigned BackendSeed(const dbtest::Backend& b) {
    unsigned i = 0;
    while (i + 1 < std::size(kWalked) && b.name != kWalked[i]) ++i;
    return 100u * i;
}

}  // namespace

class DBGridWalkTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { FormatSettings = TFormatSettings{}; }
    void walk_data();
    void walk();
};

void DBGridWalkTest::walk_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("table");
    for (const char* backend : kWalked)
        for (int t = 0; t < 2; ++t)
            QTest::newRow((std::string(backend) + "_" + kTables[t].name).c_str())
                << QString(backend) << t;
}

void DBGridWalkTest::walk() {
    QFETCH(QString, backend);
    QFETCH(int, table);
    const dbtest::Backend b = dbtest::ByName(backend.toStdString());
    if (!b.available) QSKIP(qPrintable(backend + " test database not set up"));
    const Table& shape = kTables[table];
    const int steps = EnvInt("AS400_WALK_STEPS", 120);
    const unsigned seed = static_cast<unsigned>(EnvInt("AS400_WALK_SEED", 1)) * 7919u +
                          static_cast<unsigned>(table) + BackendSeed(b);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string t = std::string("walk_") + shape.name + "_" + b.name;

    TADOConnection other;  // the other client, and the reader
    other.SetLoginPrompt(false);
    other.SetConnectionString(AnsiToWide(b.OdbcText()));
    other.Open();
    dbtest::Exec(other, "drop table if exists " + t);
    dbtest::Exec(other, "create table " + t + " " +
                            QString::asprintf(shape.columns, b.doubleType.c_str(),
                                              b.readsNewRowBack ? " default 'N'" : "")
                                .toStdString());
    dbtest::Exec(other, "insert into " + t + " values " + shape.rows);

    TADOConnection connection;
    TADOQuery query;
    TDataSource source;
    source.SetDataSet(&query);
    query.SetConnection(&connection);
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("select * from " + t);
    // AS400_WALK_TRACE=1 shows every statement written.
    if (!dbtest::Env("AS400_WALK_TRACE").empty())
        query.SetWriteTrace(
            [](const std::u16string& sql) { qInfo("  %s", text::Utf16ToUtf8(sql).c_str()); });
    query.Open();
    QVERIFY(query.CanModify());
    GridWindow w(&source);
    TDBGrid* grid = w.grid;
    QStringList& errors = TestApplication::Instance()->errors;
    errors.clear();

    // Per snapshot row: the other client's version of it while the grid holds an older one,
    // and the columns the other client changed.
    struct Stale {
        std::string version;  // the row as the other client left it
        int column;           // the column it changed
        std::string value;    // to what
    };
    std::vector<std::optional<Stale>> stale(static_cast<size_t>(query.RecordCount()));

    auto readTable = [&] {
        TADOQuery q;
        q.SetConnection(&other);
        q.SQL().Add("select * from " + t);
        q.Open();
        std::multiset<std::string> rows;
        for (int r = 0; r < q.RecordCount(); ++r) rows.insert(RowKey(*q.Result(), r));
        return rows;
    };
    auto expected = [&] {
        std::multiset<std::string> rows;
        const Snapshot& s = *query.Result();
        for (int r = 0; r < s.RowCount(); ++r)
            rows.insert(stale[static_cast<size_t>(r)] ? stale[static_cast<size_t>(r)]->version
                                                      : RowKey(s, r));
        return rows;
    };
    auto focus = [&]() -> QWidget* {
        QWidget* f = QApplication::focusWidget();
        return f != nullptr ? f : grid;
    };
    auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focus(), Qt::Key(k), mods);
    };
    auto type = [&](const QString& text) {
        for (const uint c : text.toUcs4()) {
            const char32_t ch = c;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&ch, 1));
            QApplication::sendEvent(focus(), &press);
        }
    };
    const int columns = query.FieldCount();
    auto typedValue = [&](int column) -> QString {
        const TFieldDef& def = query.Fields(column).Def();
        switch (def.DataType) {
            case ftInteger:
            case ftLargeint:
            case ftSmallint: {
                static const char* v[] = {"1", "2", "3", "-5", "40", ""};
                return v[pick(6)];
            }
            case ftFloat: {
                static const char* v[] = {"0.5", "7", "1e3", "0.1", ""};
                return v[pick(5)];
            }
            case ftBCD: {
                static const char* v[] = {"1.123456", "2", "1.123457", ""};
                return v[pick(4)];
            }
            case ftDate:
                return pick(3) == 0 ? QString()
                                    : QString::fromStdU16String(FormatFieldValue(
                                          def, TDate{2024, 1, uint8_t(1 + pick(3))}));
            default: {
                static const char16_t* v[] = {u"a", u"b", u"\u6E2C", u"\U0001F600x", u"", u"N"};
                return QString::fromStdU16String(v[pick(6)]);
            }
        }
    };
    // Another client's change of one row the grid shows, found exactly by its key, or without a
    // key by all its values where no other row shares them.
    auto otherClientChanges = [&] {
        const Snapshot& s = *query.Result();
        if (s.RowCount() == 0) return;
        const int r = pick(s.RowCount());
        if (stale[static_cast<size_t>(r)]) return;
        const std::string mine = RowKey(s, r);
        for (int k = 0; k < s.RowCount(); ++k)
            if (k != r && RowKey(s, k) == mine) return;
        const std::vector<int> changeable =
            shape.keyed ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{1, 2, 3};
        const int column = changeable[static_cast<size_t>(pick(int(changeable.size())))];
        const std::u16string name = query.Fields(column).FieldName();
        std::string where;
        for (int c = 0; c < s.ColumnCount(); ++c) {
            if (shape.keyed && c != 0) break;
            const TValue v = s.Value(c, r);
            const std::string col = text::Utf16ToUtf8(query.Fields(c).FieldName());
            std::string cond;
            if (IsNullValue(v))
                cond = col + " is null";
            else if (const auto* i = std::get_if<int64_t>(&v))
                cond = col + " = " + std::to_string(*i);
            else if (std::holds_alternative<double>(v))
                cond = col + " = " + Exact(v);
            else if (const auto* n = std::get_if<TBcd>(&v))
                cond = col + " = " +
                       (n->exact.empty() ? std::to_string(n->scaled) + "/10000.0" : n->exact);
            else if (const auto* x = std::get_if<std::u16string>(&v))
                cond = col + " = " + dbtest::TextLiteral(b, *x);
            else
                return;  // dates: not worth the literal here
            where += (where.empty() ? "" : " and ") + cond;
        }
        static const char* values[] = {"99", "0.75", "42"};
        const std::string value = name == u"name" || name == u"flag" ? "'o'" : values[pick(3)];
        dbtest::Exec(other, "update " + t + " set " + text::Utf16ToUtf8(name) + " = " + value +
                                " where " + where);
        // The version the other client made: the row as the table now holds it.
        const std::multiset<std::string> before = expected();
        const std::multiset<std::string> now = readTable();
        std::vector<std::string> added;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        if (added.size() != 1) return;  // the value it had already: nothing changed
        // The changed column's value in that row, as the reader shows it.
        stale[static_cast<size_t>(r)] = Stale{added[0], column, Cell(added[0], column)};
    };
    // Presses Ctrl+Delete and answers the confirmation, where one comes before the press is over.
    auto deleteAnswering = [&](bool ok) {
        auto pressed = std::make_shared<bool>(false);
        QTimer::singleShot(0, [ok, pressed] {
            QMessageBox* box = nullptr;
            testwait::EventuallyInLoop([&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return *pressed || (box != nullptr && box->isVisible());
            });
            if (*pressed || box == nullptr) return;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == (ok ? "OK" : "Cancel")) button->click();
        });
        key(Qt::Key_Delete, Qt::ControlModifier);
        *pressed = true;
    };

    int writes = 0, refusals = 0;
    for (int step = 0; step < steps; ++step) {
        const int before = query.RecordCount();
        const bool inserting = query.State() == dsInsert;
        const int current = query.RecNo() - 1;
        const std::optional<Stale> wasStale =
            !inserting && current >= 0 && current < int(stale.size())
                ? stale[static_cast<size_t>(current)]
                : std::nullopt;
        const std::string rowBefore = !inserting && current >= 0 && current < before
                                          ? RowKey(*query.Result(), current)
                                          : std::string();
        const int errorsBefore = int(errors.size());
        std::string what;
        // A failure of a direct call reaches the test as one of an event reaches the loop.
        try {
            switch (pick(14)) {
                case 0:
                case 1:
                    what = "type";
                    grid->SetSelectedIndex(pick(columns));
                    type(typedValue(grid->SelectedIndex()));
                    if (pick(2) == 0) key(Qt::Key_Return);
                    break;
                case 2:
                    what = "up";
                    key(Qt::Key_Up);
                    break;
                case 3:
                case 4:
                    what = "down";
                    key(Qt::Key_Down);
                    break;
                case 5:
                    what = "escape";
                    key(Qt::Key_Escape);
                    break;
                case 6:
                    what = "insert";
                    key(Qt::Key_Insert);
                    break;
                case 7:
                    what = "tab";
                    key(Qt::Key_Tab);
                    break;
                case 8:
                    what = "page";
                    key(pick(2) ? Qt::Key_PageUp : Qt::Key_PageDown,
                        pick(2) ? Qt::ControlModifier : Qt::NoModifier);
                    break;
                case 9: {
                    const bool ok = pick(3) != 0;
                    what = ok ? "delete OK" : "delete Cancel";
                    deleteAnswering(ok);
                    break;
                }
                case 10:
                    what = "other client";
                    otherClientChanges();
                    break;
                case 11:
                    what = "F2 backspace";
                    key(Qt::Key_F2);
                    key(Qt::Key_End);
                    key(Qt::Key_Backspace);
                    break;
                default:
                    what = "move";
                    key(pick(2) ? Qt::Key_Left : Qt::Key_Right);
                    break;
            }
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        QApplication::processEvents();
        const std::string trace =
            "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
        const int after = query.RecordCount();
        // Follow the rows: one posted insert, or one deletion, per step at most.
        if (after == before + 1) {
            const int at = inserting ? current : query.RecNo() - 1;
            stale.insert(stale.begin() + std::clamp(at, 0, int(stale.size())), std::nullopt);
            ++writes;
        } else if (after == before - 1) {
            QVERIFY2(!wasStale, ("a row another client changed was deleted: " + trace).c_str());
            stale.erase(stale.begin() + current);
            ++writes;
        } else if (!rowBefore.empty() && what != "other client" &&
                   RowKey(*query.Result(), current) != rowBefore) {
            // The row was written: one that another client changed keeps that change.
            const std::string rowAfter = RowKey(*query.Result(), current);
            if (wasStale) {
                QVERIFY2(shape.keyed,
                         ("a keyless row changed meanwhile was written: " + trace).c_str());
                std::string value = rowAfter;
                for (int c = 0; c < wasStale->column; ++c)
                    value = value.substr(value.find('|') + 1);
                value = value.substr(0, value.find('|'));
                QVERIFY2(value == wasStale->value,
                         ("another client's change was overwritten: " + trace).c_str());
            }
            stale[static_cast<size_t>(current)].reset();
            ++writes;
        }
        for (int e = errorsBefore; e < int(errors.size()); ++e) {
            const QString& message = errors[e];
            ++refusals;
            qInfo("%s: %s", trace.c_str(), qPrintable(message));
            // Refusals, conversions and constraints; never a statement the database cannot read.
            for (const char* fault : {"syntax", "unrecognized", "no such", "does not exist",
                                      "SQLGetData", "SQLBindParameter"})
                QVERIFY2(!message.contains(fault),
                         qPrintable(QString::fromStdString(trace) + ": " + message));
        }
        const std::multiset<std::string> stored = readTable();
        const std::multiset<std::string> grid_rows = expected();
        if (stored != grid_rows) {
            std::string diff;
            for (const auto& r : stored) diff += "\n  db   " + r;
            for (const auto& r : grid_rows) diff += "\n  grid " + r;
            QFAIL((trace + ": the table is not what the grid shows" + diff).c_str());
        }
    }
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    qInfo("%s: %d steps, %d writes, %d refused", qPrintable(QTest::currentDataTag()), steps, writes,
          refusals);
}

int main(int argc, char** argv) {
    TestApplication app(argc, argv);
    DBGridWalkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DBGridWalkTest.moc"
