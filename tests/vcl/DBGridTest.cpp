// The grid's layout: closed, empty and open, its columns and their widths.
#include "tests/vcl/DBGridTest.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

// The layout of a grid without an open dataset: one untitled column and one blank row without a
// glyph. The tests call it at the start, after a close and after a failed open, so each must give
// the same result. A failed QCOMPARE returns from this function only; the test is marked as
// failed, but its caller runs on.
void VerifyClosed(const Fixture& f) {
    const QFontMetrics cells(DesignFont());
    QCOMPARE(f.Model()->rowCount(), 1);
    QCOMPARE(f.Model()->columnCount(), 1);
    QCOMPARE(f.Title(0), QString());
    QCOMPARE(f.Cell(0, 0), QString());
    QCOMPARE(f.Width(0), 64);
    QVERIFY(f.grid->verticalHeader()->isVisible());
    QCOMPARE(f.grid->verticalHeader()->count(), 1);
    // The same 11 pixels are the width of the indicator pictures taken in the tests.
    QCOMPARE(f.grid->verticalHeader()->width(), 11);
    QCOMPARE(f.grid->verticalHeader()->sectionSize(0), 17);
    QCOMPARE(f.grid->horizontalHeader()->height(), 17);
    QCOMPARE(f.Model()->CurrentRow(), -1);  // no glyph
    QVERIFY(!f.grid->VertScrollBar()->isVisible());
}

// Checks the closed layout three times: before the first open, after a close that has to take two
// columns back to one, and after an open that throws.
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

// Closing a result of many rows makes the indicator anew: the same indicator after it.
void DBGridTest::closedLayoutAfterALargeResult() {
    Fixture f;
    // Kept to be compared with the header after the close. Once the grid has made a new one, this
    // pointer may only be compared, not followed.
    QHeaderView* indicator = f.grid->verticalHeader();
    auto cell = [&](int row) {
        // Asks the grid for its header on each call, since the close below replaces the one the
        // test started with.
        QHeaderView* h = f.grid->verticalHeader();
        const int y = h->sectionViewportPosition(row);
        return h->viewport()->grab(QRect(0, y, 11, h->sectionSize(row))).toImage();
    };
    const QImage closed = cell(0);
    f.Open({Def(u"A", ftInteger)}, IntRows(3, 1));
    const QImage browse = cell(0);
    // Replaces the three-row result by one large enough for the close to make a new indicator.
    f.Open({Def(u"A", ftInteger)}, IntRows(20000, 1));
    QCOMPARE(indicator->count(), 20000);
    f.ds.Close();
    QVERIFY(f.grid->verticalHeader() != indicator);
    VerifyClosed(f);
    // The new indicator must draw as the old one did, blank when closed and with the same browse
    // glyph below. It must also follow the current row when Down is pressed.
    QCOMPARE(cell(0), closed);
    f.Open({Def(u"A", ftInteger)}, IntRows(3, 1));
    QCOMPARE(f.grid->verticalHeader()->count(), 3);
    QCOMPARE(cell(0), browse);
    QCOMPARE(cell(1), closed);
    f.Key(Qt::Key_Down);
    QCOMPARE(cell(1), browse);
    // One row of 17 pixels lies above the second, so the new header kept the row height.
    QCOMPARE(f.grid->verticalHeader()->sectionViewportPosition(1), 17);
}

// Without a dataset the navigation keys do nothing: Tab must not hand the focus to another widget,
// and no key may beep. Typed characters are refused with a beep each, so "a1" gives 2.
void DBGridTest::closedGridKeepsKeysAndFocus() {
    Fixture f;
    QVERIFY(f.grid->hasFocus());
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right,
                    Qt::Key_PageDown, Qt::Key_End}) {
        f.Key(key);
        // Names the key in hex, so a failure in the loop tells which one lost the focus.
        QVERIFY2(f.grid->hasFocus(), qPrintable(QString::number(key, 16)));
    }
    // Shift+Tab can arrive as Backtab or as Tab with the modifier; the loop covers the first form,
    // this the second.
    f.Key(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(f.grid->hasFocus());
    QCOMPARE(beeps, 0);
    QTest::keyClicks(f.grid, "a1");
    QCOMPARE(beeps, 2);
    f.Click(0, 0);
    VerifyClosed(f);
    QVERIFY(TestApplication::Instance()->errors.isEmpty());
}

// An open result without rows differs from a closed grid in its columns and titles, but shows the
// same single blank row without a current one. Right still moves the selected column, and Down
// neither adds to the row count nor raises an error.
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
    QVERIFY(TestApplication::Instance()->errors.isEmpty());
}

// The limit lies between one row and two, so both sides of it are listed.
void DBGridTest::verticalScrollBarFromTwoRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("bar");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
    QTest::newRow("many") << 50 << true;
}

// Opens a result of the given size and checks the vertical bar, then an empty one with two columns
// of 200 characters, too wide for the window, to bring up the horizontal bar.
void DBGridTest::verticalScrollBarFromTwoRows() {
    QFETCH(int, rows);
    QFETCH(bool, bar);
    Fixture f;
    f.Open({Def(u"ID", ftInteger)}, IntRows(rows, 1));
    QCOMPARE(f.grid->VertScrollBar()->isVisible(), bar);
    QVERIFY(!f.grid->horizontalScrollBar()->isVisible());
    f.Open({Def(u"A", ftString, 200), Def(u"B", ftString, 200)}, {});
    // Waits, because the bar may be shown only when the layout has been brought up to date.
    QTRY_VERIFY(f.grid->horizontalScrollBar()->isVisible());
}

// Puts one column of each kind into a single result, with a row of values and a row of nulls, and
// checks title, text and alignment. Numbers stand on the right and everything else on the left,
// while the titles are on the left for numbers too.
void DBGridTest::columnOfEveryKind() {
    // Fixes the formats before anything is shown, so the expected texts do not depend on the
    // machine's regional settings. The decimal comma gives 1,5 for 1.5, and AP puts the day half
    // before the time.
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ShortDateFormat = u"yyyy/M/d";
    FormatSettings.LongTimeFormat = u"AP hh:mm:ss";
    FormatSettings.TimeAMString = u"\u4E0A\u5348";
    FormatSettings.TimePMString = u"\u4E0B\u5348";
    Fixture f;
    struct Column {
        TFieldDef def;
        // What the field holds, which need not look like its text. A TBcd counts ten-thousandths:
        // 125000 is 12.5 and shows as 12,5 without trailing zeros, and -12345 shows as -1,2345.
        TValue value;
        QString text;      // of the value
        QString nullText;  // of a null
        bool right;
    };
    const QString chinese = QString::fromUtf16(u"\u4E2D\u6587\u8CC7\u6599");
    // The third character lies beyond U+FFFF and takes two UTF-16 units, so a surrogate pair has
    // to come through whole.
    const QString outsideBig5 = QString::fromUtf16(u"\u00E9\u0410\U0001F600\u4E02");
    // Some values sit at an edge. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the
    // text shows that no rounding took place. The BCD marked as overflowed shows a message and not
    // 0. Memo and binary columns show their kind and not their contents, in capitals for a value
    // and in mixed case for a null.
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
    // Definitions and values are split from the one table in the same order, since the grid
    // matches them by index.
    std::vector<TFieldDef> defs;
    std::vector<TValue> values;
    for (const auto& c : columns) {
        defs.push_back(c.def);
        values.push_back(c.value);
    }
    // Default-constructed values stand for nulls, one for each column, and make up the second row.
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
        // Tests a single bit, since the alignment may carry a vertical flag as well.
        QVERIFY2(bool(align & Qt::AlignRight) == c.right, qPrintable(name));
        // Masked to the horizontal part for the same reason, then compared as a whole.
        QCOMPARE(f.Model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
    }
}

// A column is as wide as its display characters in digit widths or as its title, whichever is
// more, plus 4 pixels in both cases. AMOUNT, with a precision of 15, counts 16 characters, so it
// gets 16 * digit + 4.
void DBGridTest::widthsFromDisplayWidthOrTitle() {
    Fixture f;
    struct Case {
        TFieldDef def;
        int characters;
    };
    // A BCD counts one character more than its precision, 15 giving 16 and 3 giving 4, and a text
    // its size. The two long titles stand over narrow columns so that the title decides there.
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
    // Cells and titles are measured each in their own font, since the two need not be the same.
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
    // Makes sure that some title really was wider than its cells; without such a column the loop
    // would pass even if titles were ignored.
    QVERIFY(titleWins);
    QCOMPARE(f.Width(0), 16 * digit + 4);
    QCOMPARE(f.grid->verticalHeader()->sectionSize(0), 17);
    QCOMPARE(f.grid->horizontalHeader()->height(), 17);
}

// What the user changed by hand, a width and the column order, lasts only as long as the result is
// open. Reopening the same result brings back computed widths, the result's order and the first
// cell, and another result brings its own columns.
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
    // The middle of the title, well away from the edges, where a drag would change a width instead
    // of moving the column.
    const int from = titles->sectionViewportPosition(2) + titles->sectionSize(2) / 2;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    // Two moves: the short one gets the drag under way, the next carries the title to the left
    // end.
    QTest::mouseMove(titles->viewport(), QPoint(from - 20, y));
    QTest::mouseMove(titles->viewport(), QPoint(4, y));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
    // Takes the column's number in the result, 2 for X, and gives its place on screen, now the
    // first.
    QCOMPARE(titles->visualIndex(2), 0);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Home);
    QCOMPARE(f.grid->SelectedIndex(), 2);  // the visual order counts
    // On screen the order is now X, ID, NAME, so the cell to the right of X is ID, column 0 of the
    // result.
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

// The application object has to exist before the first widget is made. The exit code is what qExec
// returns, 0 when the tests passed.
int main(int argc, char** argv) {
    TestApplication app(argc, argv);
    DBGridTest test;
    return QTest::qExec(&test, argc, argv);
}
