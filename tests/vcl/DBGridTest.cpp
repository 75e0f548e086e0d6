#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "ado/dataset/DataSource.h"
#include "base/FormatSettings.h"
#include "tests/vcl/GridFixtures.h"
#include "vcl/Beep.h"
#include "vcl/DBGrid.h"
#include "vcl/DBGridModel.h"

namespace {

int beeps = 0;
void CountBeep() { ++beeps; }

// A dataset of many integer rows, built straight into its snapshot.
class TBigDataSet : public TDataSet {
  public:
    explicit TBigDataSet(int rows) : rows_(rows) {}
    ~TBigDataSet() override { Close(); }

  protected:
    void InternalOpen() override {
        auto snapshot = std::make_unique<TSnapshot>(std::vector<TFieldType>{ftInteger, ftString});
        snapshot->Reserve(rows_);
        for (int i = 0; i < rows_; ++i) {
            snapshot->AppendInt(0, i + 1);
            snapshot->AppendText(1, u"row", 3);
            snapshot->EndRow();
        }
        SetResult({Def(u"ID", ftInteger), Def(u"NAME", ftString, 3)}, std::move(snapshot));
    }

  private:
    int rows_;
};

std::vector<std::vector<TValue>> IntRows(int count, int columns) {
    std::vector<std::vector<TValue>> rows;
    for (int r = 0; r < count; ++r) {
        std::vector<TValue> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row[size_t(c)].emplace<int64_t>(r * 10 + c);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The data objects outlive the window, as the window's components outlive its controls.
struct Fixture {
    TTestDataSet ds;
    TDataSource source;
    RecordingWriter writer;
    GridWindow w{&source};
    QLineEdit* before = w.before;
    TDBGrid* grid = w.grid;

    Fixture() {
        source.SetDataSet(&ds);
        ds.SetWriter(&writer);
    }
    void Open(std::vector<TFieldDef> defs, std::vector<std::vector<TValue>> rows) {
        ds.Close();
        ds.SetData(std::move(defs), std::move(rows));
        ds.Open();
    }
    vcl::DBGridModel* Model() const { return grid->GridModel(); }
    QString Cell(int row, int column) const {
        return Model()->index(row, column).data().toString();
    }
    QString Title(int column) const {
        return Model()->headerData(column, Qt::Horizontal).toString();
    }
    int Width(int column) const { return grid->horizontalHeader()->sectionSize(column); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(grid, Qt::Key(key), mods);
    }
    void Click(int row, int column) {
        const QRect r = grid->visualRect(Model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
};

}  // namespace

class DBGridTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        beeps = 0;
        vcl::SetBeepHook(&CountBeep);
        TTestApplication::Instance()->errors.clear();
        FormatSettings = TFormatSettings{};
    }

    void closedLayoutAtStartAndAfterClose();
    void closedGridKeepsKeysAndFocus();
    void emptyResultShowsTitlesAndOneBlankRow();
    void verticalScrollBarFromTwoRows_data();
    void verticalScrollBarFromTwoRows();
    void columnOfEveryKind();
    void widthsFromDisplayWidthOrTitle();
    void secondOpenRebuildsColumns();
    void navigationKeys();
    void scrollBarMovesCurrentRecord();
    void horizontalScrollingByWholeColumns();
    void refusedWriteFromTheScrollBarRestoresTheView();
    void tabSkipsReadOnlyColumnsAndWraps();
    void clickMakesCellCurrent();
    void rowMoveSettlesChangedRow();
    void rowMoveFromNewRow_data();
    void rowMoveFromNewRow();
    void failedSettleKeepsRow();
    void indicatorGlyphPerState();
    void currentCellHighlightedOnlyWithFocus();
    void modelPassesTesterThroughEdits();
    void millionRows();
};

void VerifyClosed(const Fixture& f) {
    const QFontMetrics cells(DesignFont());
    QCOMPARE(f.Model()->rowCount(), 1);
    QCOMPARE(f.Model()->columnCount(), 1);
    QCOMPARE(f.Title(0), QString());
    QCOMPARE(f.Cell(0, 0), QString());
    QCOMPARE(f.Width(0), 64);
    QCOMPARE(f.grid->verticalHeader()->width(), 11);
    QCOMPARE(f.grid->verticalHeader()->sectionSize(0), 17);
    QCOMPARE(f.grid->horizontalHeader()->height(), 17);
    QCOMPARE(f.Model()->CurrentRow(), -1);  // no glyph
    QVERIFY(!f.grid->VertScrollBar()->isVisible());
}

void DBGridTest::closedLayoutAtStartAndAfterClose() {
    Fixture f;
    VerifyClosed(f);
    f.Open({Def(u"ID", ftInteger), Def(u"NAME", ftString, 30)}, IntRows(5, 2));
    QCOMPARE(f.Model()->columnCount(), 2);
    f.ds.Close();
    VerifyClosed(f);
    // A failed open leaves the closed layout.
    f.ds.failOpen = true;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.ds.Open());
    VerifyClosed(f);
}

void DBGridTest::closedGridKeepsKeysAndFocus() {
    Fixture f;
    QVERIFY(f.grid->hasFocus());
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right,
                    Qt::Key_PageDown, Qt::Key_End}) {
        f.Key(key);
        QVERIFY2(f.grid->hasFocus(), qPrintable(QString::number(key, 16)));
    }
    f.Key(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(f.grid->hasFocus());
    QCOMPARE(beeps, 0);
    QTest::keyClicks(f.grid, "a1");
    QCOMPARE(beeps, 2);
    f.Click(0, 0);
    VerifyClosed(f);
    QVERIFY(TTestApplication::Instance()->errors.isEmpty());
}

void DBGridTest::emptyResultShowsTitlesAndOneBlankRow() {
    Fixture f;
    f.Open({Def(u"ID", ftInteger), Def(u"NAME", ftString, 30)}, {});
    QCOMPARE(f.Model()->columnCount(), 2);
    QCOMPARE(f.Title(0), QString("ID"));
    QCOMPARE(f.Title(1), QString("NAME"));
    QCOMPARE(f.Model()->rowCount(), 1);
    QCOMPARE(f.Cell(0, 0), QString());
    QCOMPARE(f.Model()->CurrentRow(), -1);
    QVERIFY(!f.grid->VertScrollBar()->isVisible());
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Right);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    QCOMPARE(f.Model()->rowCount(), 1);
    QVERIFY(TTestApplication::Instance()->errors.isEmpty());
}

void DBGridTest::verticalScrollBarFromTwoRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("bar");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
    QTest::newRow("many") << 50 << true;
}

void DBGridTest::verticalScrollBarFromTwoRows() {
    QFETCH(int, rows);
    QFETCH(bool, bar);
    Fixture f;
    f.Open({Def(u"ID", ftInteger)}, IntRows(rows, 1));
    QCOMPARE(f.grid->VertScrollBar()->isVisible(), bar);
    QVERIFY(!f.grid->horizontalScrollBar()->isVisible());
    f.Open({Def(u"A", ftString, 200), Def(u"B", ftString, 200)}, {});
    QTRY_VERIFY(f.grid->horizontalScrollBar()->isVisible());
}

void DBGridTest::columnOfEveryKind() {
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ShortDateFormat = u"yyyy/M/d";
    FormatSettings.LongTimeFormat = u"AP hh:mm:ss";
    FormatSettings.TimeAMString = u"\u4E0A\u5348";
    FormatSettings.TimePMString = u"\u4E0B\u5348";
    Fixture f;
    struct Column {
        TFieldDef def;
        TValue value;
        QString text;      // of the value
        QString nullText;  // of a null
        bool right;
    };
    const QString chinese = QString::fromUtf16(u"\u4E2D\u6587\u8CC7\u6599");
    const QString outsideBig5 = QString::fromUtf16(u"\u00E9\u0410\U0001F600\u4E02");
    const std::vector<Column> columns = {
        {Def(u"ID", ftInteger), int64_t{-42}, "-42", "", true},
        {Def(u"SMALL", ftSmallint), int64_t{-32768}, "-32768", "", true},
        {Def(u"WORD", ftWord), int64_t{65535}, "65535", "", true},
        {Def(u"BIG", ftLargeint), int64_t{9007199254740993}, "9007199254740993", "", true},
        {Def(u"FLT", ftFloat), 1.5, "1,5", "", true},
        {Def(u"AMOUNT", ftBCD, 0, 15, 2), TBcd{125000}, "12,5", "", true},
        {Def(u"NEG", ftBCD, 0, 15, 4), TBcd{-12345}, "-1,2345", "", true},
        {Def(u"HUGE", ftBCD, 0, 31, 2), TBcd{0, true}, "BCD overflow", "", true},
        {Def(u"D", ftDate), TDate{2026, 12, 8}, "2026/12/8", "", false},
        {Def(u"T", ftTime), TTime{13, 5, 9}, QString::fromUtf16(u"\u4E0B\u5348 01:05:09"), "",
         false},
        {Def(u"TS", ftDateTime), TTimeStamp{2026, 1, 2, 3, 4, 5, 0},
         QString::fromUtf16(u"2026/1/2 \u4E0A\u5348 03:04:05"), "", false},
        {Def(u"B", ftBoolean), true, "True", "", false},
        {Def(u"NAME", ftWideString, 20), chinese.toStdU16String(), chinese, "", false},
        {Def(u"OTHER", ftWideString, 20), outsideBig5.toStdU16String(), outsideBig5, "", false},
        {Def(u"CODE", ftFixedChar, 6), std::u16string(u"ab    "), "ab    ", "", false},
        {Def(u"LINES", ftString, 20), std::u16string(u"a\nb"), "a\nb", "", false},
        {Def(u"MEMO", ftMemo), std::u16string(u"long text"), "(MEMO)", "(Memo)", false},
        {Def(u"WMEMO", ftWideMemo), chinese.toStdU16String(), "(WIDEMEMO)", "(WideMemo)", false},
        {Def(u"BYTES", ftBytes, 4), TBytes{"\x01\x02\x03\x04"}, "(BYTES)", "(Bytes)", false},
        {Def(u"VB", ftVarBytes, 8), TBytes{"\x00\xff"}, "(VARBYTES)", "(VarBytes)", false},
        {Def(u"BLOB", ftBlob), TBytes{"\x89PNG"}, "(BLOB)", "(Blob)", false},
        {Def(u"G", ftGuid, 38), std::u16string(u"{8F2C1A3E-0000-4000-8000-000000000001}"),
         "{8F2C1A3E-0000-4000-8000-000000000001}", "", false},
        // Names as the data-access layer gives an unnamed and a repeated column.
        {Def(u"COLUMN23", ftInteger), int64_t{7}, "7", "", true},
        {Def(u"ID_1", ftInteger), int64_t{8}, "8", "", true},
    };
    std::vector<TFieldDef> defs;
    std::vector<TValue> values;
    for (const auto& c : columns) {
        defs.push_back(c.def);
        values.push_back(c.value);
    }
    const std::vector<TValue> nulls(columns.size());
    f.Open(defs, {values, nulls});
    QCOMPARE(f.Model()->columnCount(), int(columns.size()));
    QCOMPARE(f.Model()->rowCount(), 2);
    for (int i = 0; i < int(columns.size()); ++i) {
        const Column& c = columns[size_t(i)];
        const QString name = QString::fromStdU16String(c.def.Name);
        QCOMPARE(f.Title(i), name);
        QCOMPARE(f.Cell(0, i), c.text);
        QCOMPARE(f.Cell(1, i), c.nullText);
        const int align = f.Model()->index(0, i).data(Qt::TextAlignmentRole).toInt();
        QVERIFY2(bool(align & Qt::AlignRight) == c.right, qPrintable(name));
        QCOMPARE(f.Model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
    }
}

void DBGridTest::widthsFromDisplayWidthOrTitle() {
    Fixture f;
    struct Case {
        TFieldDef def;
        int characters;
    };
    const std::vector<Case> cases = {
        {Def(u"AMOUNT", ftBCD, 0, 15, 2), 16},
        {Def(u"N", ftInteger), 10},
        {Def(u"S", ftSmallint), 10},
        {Def(u"BIG", ftLargeint), 15},
        {Def(u"F", ftFloat), 10},
        {Def(u"D", ftDate), 10},
        {Def(u"T", ftTime), 10},
        {Def(u"TS", ftDateTime), 18},
        {Def(u"B", ftBoolean), 5},
        {Def(u"NAME", ftString, 30), 30},
        {Def(u"C", ftFixedChar, 1), 1},
        {Def(u"W", ftWideString, 12), 12},
        {Def(u"A_RATHER_LONG_TITLE", ftBCD, 0, 3, 1), 4},
        {Def(u"\u4E2D\u6587\u6A19\u984C\u4E2D\u6587\u6A19\u984C", ftBoolean), 5},
    };
    std::vector<TFieldDef> defs;
    for (const auto& c : cases) defs.push_back(c.def);
    f.Open(defs, {});
    const QFontMetrics cells(f.grid->font());
    const QFontMetrics titles(f.grid->TitleFont());
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    bool titleWins = false;
    for (int i = 0; i < int(cases.size()); ++i) {
        const int byDigits = cases[size_t(i)].characters * digit + 4;
        const int byTitle = titles.horizontalAdvance(f.Title(i)) + 4;
        titleWins = titleWins || byTitle > byDigits;
        QCOMPARE(f.Width(i), std::max(byDigits, byTitle));
    }
    QVERIFY(titleWins);
    QCOMPARE(f.Width(0), 16 * digit + 4);
    QCOMPARE(f.grid->verticalHeader()->sectionSize(0), 17);
    QCOMPARE(f.grid->horizontalHeader()->height(), 17);
}

void DBGridTest::secondOpenRebuildsColumns() {
    Fixture f;
    f.Open({Def(u"ID", ftInteger), Def(u"NAME", ftString, 10), Def(u"X", ftBoolean)},
           IntRows(40, 3));
    const int computed = f.Width(0);
    QHeaderView* titles = f.grid->horizontalHeader();
    // Widen ID by dragging its right edge, move X to the front by dragging its title.
    const int edge = titles->sectionViewportPosition(0) + titles->sectionSize(0) - 1;
    const int y = titles->height() / 2;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    QTest::mouseMove(titles->viewport(), QPoint(edge + 80, y));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 80, y));
    QCOMPARE(f.Width(0), computed + 80);
    const int from = titles->sectionViewportPosition(2) + titles->sectionSize(2) / 2;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    QTest::mouseMove(titles->viewport(), QPoint(from - 20, y));
    QTest::mouseMove(titles->viewport(), QPoint(4, y));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    QCOMPARE(titles->visualIndex(2), 0);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Home);
    QCOMPARE(f.grid->SelectedIndex(), 2);  // the visual order counts
    f.Key(Qt::Key_Right);
    QCOMPARE(f.grid->SelectedIndex(), 0);
    QCOMPARE(f.ds.RecNo(), 2);

    // The same result again: computed widths, result order, first cell current.
    f.ds.Close();
    QCOMPARE(f.Model()->columnCount(), 1);
    f.ds.Open();
    QCOMPARE(f.Width(0), computed);
    QCOMPARE(titles->visualIndex(2), 2);
    QCOMPARE(f.grid->SelectedIndex(), 0);
    QCOMPARE(f.grid->currentIndex(), f.Model()->index(0, 0));
    QCOMPARE(f.grid->horizontalScrollBar()->value(), 0);

    // Another result: its own columns.
    f.Open({Def(u"CODE", ftFixedChar, 3), Def(u"WHEN", ftDateTime)}, IntRows(1, 2));
    QCOMPARE(f.Model()->columnCount(), 2);
    QCOMPARE(f.Title(0), QString("CODE"));
    QCOMPARE(f.Title(1), QString("WHEN"));
    QVERIFY(!f.grid->VertScrollBar()->isVisible());
}

void DBGridTest::navigationKeys() {
    Fixture f;
    f.ds.SetWriter(nullptr);  // read-only: Down on the last row appends nothing
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger), Def(u"C", ftInteger), Def(u"D", ftInteger)},
           IntRows(100, 4));
    const int page = f.grid->VisibleRowCount();
    QVERIFY(page > 3 && page < 20);
    auto at = [&](int recNo, int column) {
        return f.ds.RecNo() == recNo && f.grid->SelectedIndex() == column &&
               f.grid->currentIndex() == f.Model()->index(recNo - 1, column);
    };
    QVERIFY(at(1, 0));
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int recNo;
        int column;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Up, Qt::NoModifier, 1, 0},
        {Qt::Key_Down, Qt::NoModifier, 2, 0},
        {Qt::Key_Right, Qt::NoModifier, 2, 1},
        {Qt::Key_End, Qt::NoModifier, 2, 3},
        {Qt::Key_Right, Qt::NoModifier, 2, 3},
        {Qt::Key_Home, Qt::NoModifier, 2, 0},
        {Qt::Key_Left, Qt::NoModifier, 2, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 2 + page, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 2, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 0},
        {Qt::Key_End, Qt::ControlModifier, 100, 3},
        {Qt::Key_Down, Qt::NoModifier, 100, 3},
        {Qt::Key_PageDown, Qt::NoModifier, 100, 3},
        {Qt::Key_Home, Qt::ControlModifier, 1, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 100, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 1, 0},
        {Qt::Key_Right, Qt::ControlModifier, 1, 3},
        {Qt::Key_Left, Qt::ControlModifier, 1, 0},
    };
    for (const Step& s : steps) {
        f.Key(s.key, s.mods);
        QVERIFY2(at(s.recNo, s.column), qPrintable(QString("key %1: at %2/%3, want %4/%5")
                                                       .arg(s.key, 0, 16)
                                                       .arg(f.ds.RecNo())
                                                       .arg(f.grid->SelectedIndex())
                                                       .arg(s.recNo)
                                                       .arg(s.column)));
    }
    // The current row is kept in view.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    QVERIFY(f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex())));
    QVERIFY(TTestApplication::Instance()->errors.isEmpty());
}

namespace {

// A point inside one part of a scroll bar, as the style draws it.
QPoint PartOf(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

}  // namespace

void DBGridTest::scrollBarMovesCurrentRecord() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(100, 2));
    f.Key(Qt::Key_Right);
    QScrollBar* bar = f.grid->VertScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(!f.grid->verticalScrollBar()->isVisible());  // the view's own bar is never shown
    const int page = f.grid->VisibleRowCount();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 99);
    QCOMPARE(bar->pageStep(), page);
    auto inView = [&] {
        return f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex()));
    };
    // Where the current record is, the bar is, however it got there.
    auto at = [&](int recNo) {
        return f.ds.RecNo() == recNo && bar->value() == recNo - 1 && inView() &&
               f.grid->SelectedIndex() == 1;
    };
    auto where = [&] { return QString("record %1, bar %2").arg(f.ds.RecNo()).arg(bar->value()); };
    QVERIFY2(at(1), qPrintable(where()));

    // The arrows and the trough step the current record, by one and by a page.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddLine));
    QVERIFY2(at(2), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddPage));
    QVERIFY2(at(2 + page), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarSubLine));
    QVERIFY2(at(1 + page), qPrintable(where()));

    // Dragging the thumb moves nothing until it is let go; then its record becomes current.
    const QPoint thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    const QPoint bottom(thumb.x(), bar->height() - 1);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseMove(bar, QPoint(thumb.x(), (thumb.y() + bottom.y()) / 2));
    QTest::mouseMove(bar, bottom);
    QCOMPARE(f.ds.RecNo(), 1 + page);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bottom);
    QVERIFY2(at(100), qPrintable(where()));
    // The top row is whole, the last row too; what is left below it stays blank.
    const int top = f.grid->rowAt(0);
    QCOMPARE(f.grid->rowViewportPosition(top), 0);
    QVERIFY(f.grid->rowViewportPosition(99) + f.grid->rowHeight(99) <=
            f.grid->viewport()->height());

    // Keys and the wheel move the bar with the record.
    f.Key(Qt::Key_PageUp);
    QVERIFY2(at(100 - page), qPrintable(where()));
    f.Key(Qt::Key_PageUp, Qt::ControlModifier);
    QVERIFY2(at(1), qPrintable(where()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarSubLine));
    QVERIFY2(at(1), qPrintable(where()));  // nothing above the first
    QWheelEvent down(QPointF(20, 20), f.grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                     QPoint(0, -2 * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.grid->viewport(), &down);
    QVERIFY2(at(3), qPrintable(where()));
    QVERIFY(TTestApplication::Instance()->errors.isEmpty());

    // The row being inserted counts as a row.
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsInsert);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 100);
}

// The columns scroll by whole columns: the first one shown starts at the indicator.
void DBGridTest::horizontalScrollingByWholeColumns() {
    Fixture f;
    std::vector<TFieldDef> defs;
    for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F"})
        defs.push_back(Def(name, ftString, 23));
    f.Open(defs, {});
    QScrollBar* bar = f.grid->horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    auto flush = [&] {
        const int first = f.grid->columnAt(0);
        return first >= 0 && f.grid->columnViewportPosition(first) == 0;
    };
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddLine));
    QCOMPARE(f.grid->columnAt(0), 1);
    QVERIFY(flush());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      PartOf(bar, QStyle::SC_ScrollBarAddPage));
    QVERIFY(flush());
    // Moving the cell brings its column in whole, and again no part column by the indicator.
    f.Key(Qt::Key_Home);
    QCOMPARE(f.grid->columnAt(0), 0);
    QVERIFY(flush());
    f.Key(Qt::Key_End);
    QVERIFY(flush());
    const QRect last = f.grid->visualRect(f.Model()->index(0, 5));
    QVERIFY(f.grid->viewport()->rect().contains(last.adjusted(0, 0, -1, 0)));
    // A drag of the column's width by pixels still lands on a column's edge.
    f.grid->horizontalHeader()->resizeSection(2, 333);
    for (int v = bar->minimum(); v <= bar->maximum(); ++v) {
        bar->setValue(v);
        QVERIFY2(flush(), qPrintable(QString::number(v)));
    }
}

// A write refused during a move from the scroll bar: the failure reaches the message loop from
// a queued call, the rows and the bar stay where they were, the row stays in editing.
void DBGridTest::refusedWriteFromTheScrollBarRestoresTheView() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(100, 2));
    QScrollBar* bar = f.grid->VertScrollBar();
    QScrollBar* rows = f.grid->verticalScrollBar();
    f.Key(Qt::Key_Right);
    f.grid->setFocus();
    for (int i = 0; i < 4; ++i) f.Key(Qt::Key_PageDown);
    const int recNo = f.ds.RecNo();
    const int top = rows->value();
    QVERIFY(top > 0);
    f.Key(Qt::Key_F2);
    QTest::keyClicks(f.grid->InplaceEditor(), "7");
    QCOMPARE(f.ds.State(), dsEdit);
    f.writer.failWith = "refused by the database";
    auto unmoved = [&] {
        return f.ds.RecNo() == recNo && f.ds.State() == dsEdit && rows->value() == top &&
               bar->value() == recNo - 1 && f.grid->SelectedIndex() == 1 && f.grid->EditorMode() &&
               f.grid->InplaceEditor()->text() == "7";
    };
    auto state = [&] {
        return QString("record %1 (want %2), top %3 (want %4), bar %5, errors %6")
            .arg(f.ds.RecNo())
            .arg(recNo)
            .arg(rows->value())
            .arg(top)
            .arg(bar->value())
            .arg(TTestApplication::Instance()->errors.join("|"));
    };
    struct Move {
        const char* how;
        std::function<void()> run;
    };
    const QPoint thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    const std::vector<Move> moves = {
        {"arrow",
         [&] {
             QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
         }},
        {"trough",
         [&] {
             QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarSubPage));
         }},
        {"thumb to the top",
         [&] {
             QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
             QTest::mouseMove(bar, QPoint(thumb.x(), 1));
             QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.x(), 1));
         }},
        {"to the end", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"wheel",
         [&] {
             QWheelEvent up(QPointF(20, 20), f.grid->viewport()->mapToGlobal(QPointF(20, 20)),
                            QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(f.grid->viewport(), &up);
         }},
    };
    for (const Move& m : moves) {
        TTestApplication::Instance()->errors.clear();
        m.run();
        QTRY_COMPARE_WITH_TIMEOUT(TTestApplication::Instance()->errors.size(), 1, 2000);
        QTest::qWait(20);  // and no second one
        QCOMPARE(TTestApplication::Instance()->errors, QStringList{"refused by the database"});
        QVERIFY2(unmoved(), qPrintable(QString(m.how) + ": " + state()));
        QVERIFY(f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex())));
    }
    QTRY_COMPARE(QApplication::focusWidget(), f.grid->InplaceEditor());

    // Accepted, the same bar moves on.
    f.writer.failWith.clear();
    TTestApplication::Instance()->errors.clear();
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), recNo + 1);
    QCOMPARE(bar->value(), recNo);
    QVERIFY(TTestApplication::Instance()->errors.isEmpty());
}

void DBGridTest::tabSkipsReadOnlyColumnsAndWraps() {
    Fixture f;
    f.ds.SetWriter(nullptr);
    TFieldDef id = Def(u"ID", ftInteger);
    id.AutoIncrement = true;
    TFieldDef calc = Def(u"CALC", ftInteger);
    calc.ReadOnly = true;
    f.Open({id, Def(u"A", ftInteger), calc, Def(u"B", ftInteger), Def(u"M", ftMemo)},
           IntRows(3, 5));
    QCOMPARE(f.grid->SelectedIndex(), 0);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.grid->SelectedIndex(), 3);
    f.Key(Qt::Key_Tab);  // wraps to the next row
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    f.Key(Qt::Key_Backtab);  // wraps back
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 3);
    f.Key(Qt::Key_Backtab);
    f.Key(Qt::Key_Backtab);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    QVERIFY(f.grid->hasFocus());
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.Key(Qt::Key_Tab);
    QCOMPARE(f.ds.RecNo(), 3);
    QVERIFY(f.grid->hasFocus());
}

void DBGridTest::clickMakesCellCurrent() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger), Def(u"C", ftInteger)}, IntRows(6, 3));
    f.before->setFocus();
    f.Click(3, 2);
    QVERIFY(f.grid->hasFocus());
    QCOMPARE(f.ds.RecNo(), 4);
    QCOMPARE(f.grid->SelectedIndex(), 2);
    f.Click(0, 1);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
    // Below the last row: nothing.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, f.grid->viewport()->height() - 2));
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);
}

void DBGridTest::rowMoveSettlesChangedRow() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    f.ds.Edit();
    f.ds.Fields(1).SetValue(int64_t{99});
    QCOMPARE(f.Cell(0, 1), QString("99"));
    f.Key(Qt::Key_Down);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), 2);
    QCOMPARE(f.writer.calls.size(), size_t(1));
    QCOMPARE(f.writer.calls[0].op, std::string("update"));
    QCOMPARE(f.Cell(0, 1), QString("99"));
    // An unchanged edit is cancelled by the move, nothing written.
    f.ds.Edit();
    f.Click(4, 0);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.ds.RecNo(), 5);
    QCOMPARE(f.writer.calls.size(), size_t(1));
}

void DBGridTest::rowMoveFromNewRow_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wantValue");  // of column A in the row that becomes current
    QTest::newRow("untouched, down") << false << int(Qt::Key_Down) << 20;
    QTest::newRow("untouched, up") << false << int(Qt::Key_Up) << 10;
    QTest::newRow("posted, down") << true << int(Qt::Key_Down) << 20;
    QTest::newRow("posted, up") << true << int(Qt::Key_Up) << 10;
}

void DBGridTest::rowMoveFromNewRow() {
    QFETCH(bool, changed);
    QFETCH(int, key);
    QFETCH(int, wantValue);
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    f.ds.SetRecNo(3);
    f.ds.Insert();
    QCOMPARE(f.Model()->rowCount(), 6);
    QCOMPARE(f.Model()->CurrentRow(), 2);
    QCOMPARE(f.Cell(2, 0), QString());
    QCOMPARE(f.Cell(3, 0), QString("20"));
    if (changed) f.ds.Fields(0).SetValue(int64_t{77});
    f.Key(key);
    QCOMPARE(f.ds.State(), dsBrowse);
    QCOMPARE(f.Model()->rowCount(), changed ? 6 : 5);
    QCOMPARE(f.ds.Fields(0).Value(), TValue(int64_t{wantValue}));
    QCOMPARE(f.grid->currentIndex().row(), f.ds.RecNo() - 1);
    QCOMPARE(f.Cell(f.ds.RecNo() - 1, 0), QString::number(wantValue));
    QCOMPARE(f.writer.calls.size(), size_t(changed ? 1 : 0));
}

void DBGridTest::failedSettleKeepsRow() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(5, 2));
    f.Key(Qt::Key_Right);
    f.ds.Edit();
    f.ds.Fields(1).SetValue(int64_t{5});
    f.writer.failWith = "refused by the database";
    f.Key(Qt::Key_Down);
    QCOMPARE(TTestApplication::Instance()->errors, QStringList{"refused by the database"});
    QCOMPARE(f.ds.State(), dsEdit);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->currentIndex(), f.Model()->index(0, 1));
    f.Click(3, 0);
    QCOMPARE(f.ds.RecNo(), 1);
    QCOMPARE(f.grid->SelectedIndex(), 1);  // the column stays too
    QCOMPARE(f.Cell(0, 1), QString("5"));
}

void DBGridTest::indicatorGlyphPerState() {
    Fixture f;
    QHeaderView* indicator = f.grid->verticalHeader();
    auto cell = [&](int row) {
        const int y = indicator->sectionViewportPosition(row);
        return indicator->viewport()->grab(QRect(0, y, 11, indicator->sectionSize(row))).toImage();
    };
    const QImage closed = cell(0);
    f.Open({Def(u"A", ftInteger)}, IntRows(3, 1));
    const QImage browse = cell(0);
    QCOMPARE(cell(1), closed);  // only the current row has a glyph
    f.ds.Edit();
    const QImage edit = cell(0);
    f.ds.Cancel();
    QCOMPARE(cell(0), browse);
    f.ds.Insert();
    const QImage insert = cell(0);
    f.ds.Cancel();
    QVERIFY(browse != closed);
    QVERIFY(edit != closed && edit != browse);
    QVERIFY(insert != closed && insert != browse && insert != edit);
    f.Key(Qt::Key_Down);
    QCOMPARE(cell(0), closed);
    QCOMPARE(cell(1), browse);
    f.Open({Def(u"A", ftInteger)}, {});
    QCOMPARE(cell(0), closed);  // an empty result has no current row
}

void DBGridTest::currentCellHighlightedOnlyWithFocus() {
    Fixture f;
    f.Open({Def(u"A", ftInteger), Def(u"B", ftInteger)}, IntRows(3, 2));
    QVERIFY(f.grid->hasFocus());
    auto image = [&](int row, int column) {
        return f.grid->viewport()
            ->grab(f.grid->visualRect(f.Model()->index(row, column)))
            .toImage();
    };
    const QImage focused = image(0, 0);
    const QImage other = image(1, 0);
    f.before->setFocus();
    QVERIFY(!f.grid->hasFocus());
    const QImage unfocused = image(0, 0);
    QVERIFY(focused != unfocused);
    QCOMPARE(image(1, 0), other);
    f.grid->setFocus();
    QCOMPARE(image(0, 0), focused);
}

void DBGridTest::modelPassesTesterThroughEdits() {
    Fixture f;
    QAbstractItemModelTester tester(f.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.Open({Def(u"A", ftInteger), Def(u"B", ftString, 10)}, IntRows(4, 2));
    f.ds.SetRecNo(2);
    f.ds.Insert();
    f.ds.Fields(0).SetValue(int64_t{1});
    f.ds.Post();
    f.ds.Append();
    f.ds.Cancel();
    f.ds.Append();
    f.ds.Fields(0).SetValue(int64_t{2});
    f.ds.Post();
    f.ds.Last();
    f.ds.Delete();
    f.ds.First();
    f.ds.Delete();
    f.ds.Edit();
    f.ds.Fields(1).SetValue(std::u16string(u"x"));
    f.ds.Post();
    QCOMPARE(f.Model()->rowCount(), f.ds.RecordCount());
    QCOMPARE(f.Model()->rowCount(), 4);
    f.ds.Close();
    f.Open({Def(u"A", ftInteger)}, IntRows(1, 1));
    f.ds.Delete();
    QCOMPARE(f.Model()->rowCount(), 1);
    f.ds.Insert();
    QCOMPARE(f.Model()->rowCount(), 1);
    f.ds.Cancel();
    f.ds.Close();
}

void DBGridTest::millionRows() {
    TBigDataSet big(1000000);
    TDataSource source;
    source.SetDataSet(&big);
    GridWindow w(&source);
    TDBGrid* grid = w.grid;
    big.Open();
    QCOMPARE(grid->GridModel()->rowCount(), 1000000);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(big.RecNo(), 1000000);
    QCOMPARE(grid->currentIndex().row(), 999999);
    const QModelIndex last = grid->GridModel()->index(999999, 0);
    QCOMPARE(last.data().toString(), QString("1000000"));
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(last)));
    QTest::keyClick(grid, Qt::Key_PageUp);
    QCOMPARE(big.RecNo(), 1000000 - grid->VisibleRowCount());
    big.Close();
    QCOMPARE(grid->GridModel()->rowCount(), 1);
}

int main(int argc, char** argv) {
    TTestApplication app(argc, argv);
    DBGridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DBGridTest.moc"
