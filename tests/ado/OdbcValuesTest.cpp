// Values of every kind, repeated column names and many rows read from the real test databases
// (scripts/testdb.sh).
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "ado/odbc/DriverText.h"
#include "tests/ado/OdbcQueryFixture.h"

using namespace ado::dataset;

namespace {

using namespace odbcquery;

// Three rows are written over a separate connection, then read through the fixture's query: row 1
// holds ordinary values and one end of each integer range, row 2 the opposite ends and empty
// values, row 3 nulls. The flags in b choose between expectations where backends differ, so a
// change to the column list has to be carried through the create statement, both long inserts and
// the field count.
TEST_P(Db, ValuesOfEveryKindComeBackExactly) {
    const std::string t = T("t_values");
    const std::u16string chinese = u"\u4E2D\u6587\u8CC7\u6599";      // in Big5
    // The first character lies beyond the basic plane and takes two UTF-16 units, so splitting a
    // pair would show up here.
    const std::u16string outside = u"\U00020000\u00E9\u20AC\u0E01";  // not all in Big5
    std::u16string longText;
    // The letters cycle through the alphabet, so most dropped or repeated pieces would shift what
    // follows. The Chinese character added after the loop makes the text non-ASCII only at its
    // very end, 20004 units in all.
    for (int i = 0; i < 20003; ++i) longText += static_cast<char16_t>(u'a' + i % 26);
    longText += u"\u4E2D";
    Setup({"drop table if exists " + t,
           "create table " + t + " (" + b.serialKey +
               ", i integer, s smallint, g bigint, n numeric(15,2), f " + b.doubleType +
               ", d date, tm time, ts " + b.fineTimestampType + ", bo " + b.boolType +
               ", vc varchar(40), ch char(5), tx text, bn " + b.blobType + ", u " + b.uuidType +
               ")"});
    {
        // This connection lives only in this block, so the rows are read back over a different
        // one.
        TADOConnection c;
        c.SetConnectionString(AnsiToWide(b.OdbcText()));
        c.Open();
        const std::string bytes = b.Bytes("00ff41");
        const std::string uuid = "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'";
        // The id column is left out so that the server numbers the rows; the reading order below
        // depends on that.
        dbtest::Exec(c, "insert into " + t +
                            " (i, s, g, n, f, d, tm, ts, bo, vc, ch, tx, bn, u) values "
                            "(2147483647, -32768, 9223372036854775807, 12.50, 0.1, "
                            "'2024-02-29', '23:59:58', '1999-12-31 23:59:59.123', " +
                            b.trueLiteral + ", " + TextLiteral(chinese) + ", 'ab', " +
                            TextLiteral(outside) + ", " + bytes + ", " + uuid + ")");
        // The decimal fills numeric(15,2) completely: 13 digits before the point and 2 after.
        dbtest::Exec(c, "insert into " + t +
                            " (i, s, g, n, f, d, tm, ts, bo, vc, ch, tx, bn, u) values "
                            "(-2147483648, 32767, -9223372036854775807, -9999999999999.99, "
                            "-1e300, '0001-01-01', '00:00:00', '2038-01-19 03:14:08', " +
                            b.falseLiteral + ", '', 'abcde', " + TextLiteral(longText) + ", " +
                            b.Bytes("") + ", null)");
        dbtest::Exec(c, "insert into " + t + " (i) values (null)");
    }
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    // SQL promises no row order without this clause, and the checks below step through the rows by
    // position.
    query.SQL().Add("select * from " + t + " order by id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 3);
    // The key column plus the 14 columns named in the inserts.
    ASSERT_EQ(query.FieldCount(), 15);

    // These helpers look the field up on each call and so read the current row; after Next or
    // First the same call gives the new row's value.
    auto kind = [&](const char* name) { return query.FindField(AnsiToWide(name))->DataType(); };
    auto value = [&](const char* name) { return query.FindField(AnsiToWide(name))->Value(); };
    auto display = [&](const char* name) {
        return query.FindField(AnsiToWide(name))->DisplayText();
    };

    EXPECT_EQ(kind("i"), ftInteger);
    EXPECT_EQ(kind("s"), ftSmallint);
    EXPECT_EQ(kind("g"), ftLargeint);
    EXPECT_EQ(kind("d"), ftDate);
    EXPECT_EQ(kind("ts"), ftDateTime);
    EXPECT_EQ(kind("bo"), ftBoolean);
    EXPECT_EQ(kind("f"), ftFloat);
    EXPECT_TRUE(query.FindField(u"id")->AutoIncrement());
    // Passes when the key is marked required, or when the backend is flagged as not reporting
    // that.
    EXPECT_TRUE(query.FindField(u"id")->Def().Required || !b.reportsKeyRequired);
    EXPECT_FALSE(query.FindField(u"i")->Def().Required);

    // Row 1.
    EXPECT_EQ(value("i"), TValue(int64_t{2147483647}));
    EXPECT_EQ(value("s"), TValue(int64_t{-32768}));
    EXPECT_EQ(value("g"), TValue(int64_t{9223372036854775807}));
    if (b.exactDecimals) {
        EXPECT_EQ(kind("n"), ftBCD);
        EXPECT_EQ(query.FindField(u"n")->Def().Precision, 15);
        EXPECT_EQ(query.FindField(u"n")->Def().Scale, 2);
        EXPECT_EQ(query.FindField(u"n")->DisplayWidth(), 16);
        // The number in TBcd counts ten-thousandths, whatever the column's scale: 12.50 * 10000 =
        // 125000.
        EXPECT_EQ(value("n"), TValue(TBcd{125000, false}));
    } else {
        // 12.5 has an exact binary form, so comparing doubles for equality is sound here.
        EXPECT_EQ(value("n"), TValue(12.5));
    }
    // Without this flag the kinds of these columns are left unchecked, which is why the time value
    // further down is compared only after asking for its kind.
    if (b.declaredKinds) {
        EXPECT_EQ(kind("tm"), ftTime);
        EXPECT_EQ(kind("tx"), ftMemo);
        EXPECT_EQ(kind("bn"), ftBlob);
        EXPECT_EQ(query.FindField(u"vc")->Size(), 40);
        EXPECT_EQ(kind("vc"), ftWideString);
        EXPECT_EQ(kind("ch"), ftFixedWideChar);
    }
    // The same identifier is expected in upper case from a real GUID column, and in lower case, as
    // it was inserted, from the others.
    if (b.hasGuid) {
        EXPECT_EQ(kind("u"), ftGuid);
        EXPECT_EQ(value("u"), TValue(std::u16string(u"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")));
    } else {
        EXPECT_EQ(value("u"), TValue(std::u16string(u"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")));
    }
    // Both forms of the number must display alike, without the trailing zero of 12.50.
    EXPECT_EQ(display("n"), u"12.5");
    // 0.1 has no exact binary form, so this holds only if the column keeps full double precision;
    // a single-precision value would differ.
    EXPECT_EQ(value("f"), TValue(0.1));
    EXPECT_EQ(value("d"), TValue(TDate{2024, 2, 29}));
    if (kind("tm") == ftTime) {
        EXPECT_EQ(value("tm"), TValue(TTime{23, 59, 58}));
    }
    // The last member counts nanoseconds: .123 s is 123000000.
    EXPECT_EQ(value("ts"), TValue(TTimeStamp{1999, 12, 31, 23, 59, 59, 123000000}));
    EXPECT_EQ(value("bo"), TValue(true));
    EXPECT_EQ(value("vc"), TValue(chinese));
    EXPECT_EQ(value("tx"), TValue(outside));
    EXPECT_EQ(std::get<std::u16string>(value("ch")).substr(0, 2), u"ab");
    // 'ab' in a char(5) column comes back with three trailing spaces or without them, depending on
    // the backend.
    EXPECT_EQ(value("ch"), TValue(std::u16string(b.padsChar ? u"ab   " : u"ab")));
    // The explicit length is needed because the first byte is zero; built from the bare literal,
    // the string would be empty.
    EXPECT_EQ(value("bn"), TValue(TBytes{std::string("\x00\xff\x41", 3)}));

    // Row 2: the other ends, empty values, a long text read past its bound size.
    query.Next();
    EXPECT_EQ(value("i"), TValue(int64_t{-2147483647 - 1}));
    EXPECT_EQ(value("s"), TValue(int64_t{32767}));
    // One above the lowest bigint, matching what row 2 inserted.
    EXPECT_EQ(value("g"), TValue(int64_t{-9223372036854775807}));
    if (b.exactDecimals) {
        // -9999999999999.99 in ten-thousandths, which needs 17 digits and so more than a double
        // can be relied on to hold.
        EXPECT_EQ(value("n"), TValue(TBcd{-99999999999999900, false}));
    }
    EXPECT_EQ(value("f"), TValue(-1e300));
    EXPECT_EQ(value("d"), TValue(TDate{1, 1, 1}));
    EXPECT_EQ(value("ts"), TValue(TTimeStamp{2038, 1, 19, 3, 14, 8, 0}));
    EXPECT_EQ(value("bo"), TValue(false));
    // An empty text has to stay an empty string and not turn into a null; the empty blob below is
    // held to the same rule, while u really is null.
    EXPECT_EQ(value("vc"), TValue(std::u16string()));
    EXPECT_EQ(value("ch"), TValue(std::u16string(u"abcde")));
    EXPECT_EQ(value("tx"), TValue(longText));
    EXPECT_EQ(value("bn"), TValue(TBytes{}));
    EXPECT_TRUE(IsNullValue(value("u")));

    // Row 3: nulls everywhere but the key.
    query.Next();
    for (int f = 1; f < query.FieldCount(); ++f)
        EXPECT_TRUE(query.Fields(f).IsNull()) << text::Utf16ToUtf8(query.Fields(f).FieldName());
    EXPECT_EQ(query.FindField(u"tx")->DisplayText(), u"(Memo)");
    // Row 1 has text in tx, so going back to it shows the other spelling: the placeholder's letter
    // case tells a filled memo from a null one.
    query.First();
    EXPECT_EQ(query.FindField(u"tx")->DisplayText(), u"(MEMO)");
}

// MariaDB's own kinds, each shown as the database holds it.
class MariaDbKinds : public Db {};

TEST_P(MariaDbKinds, ShownWithoutLoss) {
    const std::string t = T("t_kinds");
    // The second row uses values that a careless mapping would lose: 5 in a tinyint(1), a single
    // microsecond, an empty text. The years 2155 and 1901 are the two ends of the YEAR range.
    Setup({"drop table if exists " + t,
           "create table " + t +
               " (id integer primary key, flag tinyint(1), stamp datetime(6), txt varchar(10), "
               "choice enum('small','large'), yr year)",
           "insert into " + t + " values (1, 1, '2024-02-29 13:05:09.123456', " +
               TextLiteral(u"\U00020000\U0001F600x") + ", 'large', 2155)",
           "insert into " + t + " values (2, 5, '1000-01-01 00:00:00.000001', '', 'small', 1901)"});
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    query.SQL().Add("select * from " + t + " order by id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 2);
    auto field = [&](const char16_t* name) -> TField& { return *query.FindField(name); };
    auto shown = [&](const char16_t* name) { return field(name).DisplayText(); };

    // TINYINT(1) is an integer that may hold more than 0 and 1: shown as the number it holds.
    EXPECT_EQ(field(u"flag").DataType(), ftSmallint);
    EXPECT_EQ(field(u"stamp").DataType(), ftDateTime);
    EXPECT_EQ(field(u"choice").DataType(), ftFixedWideChar);
    EXPECT_EQ(field(u"yr").DataType(), ftWord);

    EXPECT_EQ(shown(u"flag"), u"1");
    // Six fractional digits become nanoseconds, 123456 * 1000, and the text form below must still
    // show all six.
    EXPECT_EQ(field(u"stamp").Value(), TValue(TTimeStamp{2024, 2, 29, 13, 5, 9, 123456000}));
    EXPECT_EQ(field(u"stamp").Text(), u"2024-02-29 13:05:09.123456");
    EXPECT_EQ(field(u"txt").Value(), TValue(std::u16string(u"\U00020000\U0001F600x")));
    EXPECT_EQ(shown(u"choice"), u"large");
    EXPECT_EQ(shown(u"yr"), u"2155");

    query.Next();
    EXPECT_EQ(shown(u"flag"), u"5");
    // One microsecond is 1000 ns; rounding to milliseconds anywhere on the way would give 0.
    EXPECT_EQ(field(u"stamp").Value(), TValue(TTimeStamp{1000, 1, 1, 0, 0, 0, 1000}));
    EXPECT_EQ(field(u"txt").Value(), TValue(std::u16string()));
    EXPECT_EQ(shown(u"yr"), u"1901");
}

// psqlODBC's dates and timestamps come natively; what that form cannot hold (infinity, a year past
// 9999 or BC) it gives as a date of today, as 9999-12-31 23:59:59 or with a year not after 0, so
// those are read again as the driver's text: values the kind holds come back as values, the others
// as that text, never as another date.
class PostgresDates : public Db {};

TEST_P(PostgresDates, WhatTheNativeFormHidesComesAsText) {
    const std::string t = T("t_dates");
    // The ids match the record numbers used below. localtimestamp(0) drops the fraction of a
    // second, because the to_char text that row 1 is compared with stops at whole seconds.
    Setup({"drop table if exists " + t,
           "create table " + t + " (id integer primary key, d date, ts timestamp)",
           "insert into " + t +
               " values (1, current_date, localtimestamp(0)), (2, 'infinity', 'infinity'), "
               "(3, '-infinity', '-infinity'), (4, '12345-06-07', '12345-06-07 10:00:00'), "
               "(5, '2024-02-29', '0044-03-15 10:00:00 BC'), "
               "(6, '9999-12-31', '9999-12-31 23:59:59'), (7, '2024-02-29', '2024-02-29 "
               "13:05:09.5')"});
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    // The server formats the same cells as text, so row 1's expected date comes from the row
    // itself and not from this machine's clock, which may be in another time zone or past
    // midnight.
    query.SQL().Add(
        "select d, ts, to_char(d, 'YYYY-MM-DD') as dt, "
        "to_char(ts, 'YYYY-MM-DD HH24:MI:SS') as tt from " +
        t + " order by id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 7);
    auto value = [&](const char16_t* name) { return query.FindField(name)->Value(); };
    // True when the cell was left as text instead of becoming a date or timestamp value.
    auto isText = [&](const char16_t* name) {
        return std::holds_alternative<std::u16string>(value(name));
    };
    // Today's date, which psqlODBC also gives for what it cannot hold: read again, the value.
    const auto today = std::get<std::u16string>(value(u"dt"));
    const auto now = std::get<std::u16string>(value(u"tt"));
    EXPECT_EQ(value(u"d"), ado::odbc::ParseDriverText(ftDate, today));
    EXPECT_EQ(value(u"ts"), ado::odbc::ParseDriverText(ftDateTime, now));
    // The comparisons above would also hold if both sides were the same plain text, so these two
    // make sure that real values came back.
    EXPECT_FALSE(isText(u"d"));
    EXPECT_FALSE(isText(u"ts"));
    for (int row : {2, 3, 4}) {
        query.SetRecNo(row);
        EXPECT_TRUE(isText(u"d")) << row;
        // A timestamp 'infinity' the driver's text too gives as 9999-12-31 23:59:59 (the one-row
        // rule keeps it from a write); the others as no timestamp.
        if (row != 2) {
            EXPECT_TRUE(isText(u"ts")) << row;
        }
    }
    query.SetRecNo(5);
    // The two cells of this row differ: the date is a value while the BC timestamp stays text, so
    // the choice is made for each cell and not for the row.
    EXPECT_EQ(value(u"d"), TValue(TDate{2024, 2, 29}));
    EXPECT_EQ(value(u"ts"), TValue(std::u16string(u"0044-03-15 10:00:00 BC")));
    // This row really holds the timestamp that psqlODBC substitutes for others, and it must still
    // come back as a value.
    query.SetRecNo(6);
    EXPECT_EQ(value(u"d"), TValue(TDate{9999, 12, 31}));
    EXPECT_EQ(value(u"ts"), TValue(TTimeStamp{9999, 12, 31, 23, 59, 59, 0}));
    query.SetRecNo(7);
    EXPECT_EQ(value(u"ts"), TValue(TTimeStamp{2024, 2, 29, 13, 5, 9, 500000000}));
}

TEST_P(Db, ResultColumnsWithRepeatedNames) {
    connection.SetConnectionString(AnsiToWide(b.OdbcText()));
    connection.Open();
    // Repeats are matched without regard to case: the quoted "A" counts as the third a and becomes
    // A_2. Being quoted, it keeps its own case, so only the first two names go through Stored.
    query.SQL().Add("select 1 as a, 2 as a, 3 as \"A\"");
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.Fields(0).FieldName(), b.Stored(std::u16string(u"a")));
    EXPECT_EQ(query.Fields(1).FieldName(), b.Stored(std::u16string(u"a_1")));
    EXPECT_EQ(query.Fields(2).FieldName(), u"A_2");
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_P(Db, EmptyResultAndManyRowsAcrossBlocks) {
    const std::string t = T("t_blocks");
    // Row x gets the text r followed by x, such as r1000, so each row can be checked from its
    // number alone. The statement runs only after the empty table has been read.
    const std::string fill =
        "insert into " + t + " select x, " + b.concat("'r'", "x") + " from " + b.series(2500);
    Setup({"drop table if exists " + t, "create table " + t + " (id integer, v varchar(10))"});
    Run(b.OdbcText(), t);
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.FieldCount(), 2);
    Setup({fill});
    // The table text is placed straight after "select * from ", so an order clause can ride along
    // with the name.
    Run(b.OdbcText(), t + " order by id");
    ASSERT_EQ(query.RecordCount(), 2500);
    // Both ends and a neighbouring pair in between; a row lost, doubled or shifted on the way
    // would no longer match its number.
    for (int row : {1, 1000, 1001, 2500}) {
        query.SetRecNo(row);
        EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{row}));
        EXPECT_EQ(query.Fields(1).Value(), TValue(u"r" + AnsiToWide(std::to_string(row))));
    }
}

// Cells that a driver may have to read again (long or not ASCII text, a null date) in the middle
// of a later block, between plain ones.
TEST_P(Db, CellsReadAgainWithinALaterBlock) {
    const std::string t = T("t_reread");
    std::u16string cjk;
    // Characters of two units and one unit alternate, giving 750 * 2 + 750 = 2250 UTF-16 units, so
    // a read in pieces may well have to stop inside a pair.
    for (int i = 0; i < 1500; ++i) cjk += i % 2 ? u"\u6E2C" : u"\U00020000";
    // Either side of a narrow cell's 255 bytes.
    const std::u16string fits(255, u'a'), over(256, u'b');
    // Keyed by row id; the map drives both the updates and the expected values, so a new case is
    // added here and its row to the list of rows checked.
    const std::map<int, std::u16string> texts = {
        {1700, cjk}, {1800, u"\u00E9"}, {2000, fits}, {2001, over}};
    // The insert fills every row with plain values first, and each update then changes a single
    // cell, leaving plain rows around it.
    std::vector<std::string> setup = {"drop table if exists " + t,
                                      "create table " + t + " (id integer, tx text, d date)",
                                      "insert into " + t + " select x, " + b.concat("'r'", "x") +
                                          ", '2000-01-01' from " + b.series(2500),
                                      "update " + t + " set tx = null where id = 1900",
                                      "update " + t + " set d = null where id = 2200"};
    for (const auto& [id, text] : texts)
        setup.push_back("update " + t + " set tx = " + TextLiteral(text) +
                        " where id = " + std::to_string(id));
    Setup(setup);
    Run(b.OdbcText(), t + " order by id");
    ASSERT_EQ(query.RecordCount(), 2500);
    // The special rows are checked along with plain neighbours such as 1699 and 1701, since a cell
    // read again must not disturb the rows next to it.
    for (int row : {1, 1000, 1699, 1700, 1701, 1800, 1900, 2000, 2001, 2200, 2201, 2500}) {
        SCOPED_TRACE(row);
        query.SetRecNo(row);
        EXPECT_EQ(query.Fields(0).Value(), TValue(int64_t{row}));
        const auto text = texts.find(row);
        // Null for row 1900, the map's text where there is one, otherwise the filled-in text: row
        // 1701 expects r1701.
        EXPECT_EQ(query.Fields(1).Value(), row == 1900 ? TValue()
                                           : text != texts.end()
                                               ? TValue(text->second)
                                               : TValue(u"r" + AnsiToWide(std::to_string(row))));
        EXPECT_EQ(query.Fields(2).Value(), row == 2200 ? TValue() : TValue(TDate{2000, 1, 1}));
    }
}

// Only the two derived suites are instantiated here. The Db tests of this file get their backends
// from the instantiation in OdbcQueryTest.cpp, so both files belong in the same test program.
INSTANTIATE_TEST_SUITE_P(Backends, PostgresDates, ::testing::Values(dbtest::Postgres()),
                         dbtest::BackendName);
// The enum, year and tinyint(1) columns are MariaDB syntax, so this suite cannot run on the other
// backends.
INSTANTIATE_TEST_SUITE_P(Backends, MariaDbKinds, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);

}  // namespace
