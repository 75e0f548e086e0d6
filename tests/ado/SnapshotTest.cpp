/*
 * Checks that a table held column by column gives back the values put into it, whichever way they
 * came in. A row is built by one append for each column and closed with EndRow; afterwards whole
 * rows are inserted, replaced or deleted by index, which shifts the rows behind them. Reads name
 * the column first and the row second. The expected values therefore belong to the positions left
 * after the last edit, and most cases place neighbours of other widths, nulls or lengths around a
 * value to show that an edit leaves them intact.
 */
#include <gtest/gtest.h>

#include "ado/dataset/Snapshot.h"

using namespace ado::dataset;

namespace {

TEST(Snapshot, HoldsEveryKindAndNulls) {
    Snapshot s({ftInteger, ftBCD, ftWideString, ftDate, ftBoolean, ftFloat, ftBlob});
    // The second character lies outside the BMP and takes a surrogate pair, so the size handed to
    // AppendText is 3 code units for 2 characters.
    const std::u16string text = u"\u4E2D\U00020000";
    s.AppendInt(0, -7);
    s.AppendBcd(1, TBcd{125000, false});
    s.AppendText(2, text.data(), text.size());
    s.AppendDate(3, TDate{2024, 2, 29});
    s.AppendBool(4, true);
    s.AppendFloat(5, 0.1);
    // The length is passed because the first byte is zero; the expected string below is built with
    // its size for the same reason.
    s.AppendBytes(6, "\0\1", 2);
    s.EndRow();
    for (int c = 0; c < 7; ++c) s.AppendNull(c);
    s.EndRow();
    ASSERT_EQ(s.RowCount(), 2);
    EXPECT_EQ(s.Value(0, 0), TValue(int64_t{-7}));
    EXPECT_EQ(s.Value(1, 0), TValue(TBcd{125000, false}));
    EXPECT_EQ(s.TextView(2, 0), text);
    EXPECT_EQ(s.Value(3, 0), TValue(TDate{2024, 2, 29}));
    EXPECT_EQ(s.Value(4, 0), TValue(true));
    EXPECT_EQ(s.Value(5, 0), TValue(0.1));
    EXPECT_EQ(s.Value(6, 0), TValue(TBytes{std::string("\0\1", 2)}));
    for (int c = 0; c < 7; ++c) EXPECT_TRUE(s.IsNull(c, 1)) << c;
}

TEST(Snapshot, SetInsertDeleteKeepOtherRows) {
    Snapshot s({ftInteger, ftString});
    for (int i = 0; i < 3; ++i) {
        s.AppendInt(0, i);
        std::u16string t(1, static_cast<char16_t>(u'a' + i));
        s.AppendText(1, t.data(), 1);
        s.EndRow();
    }
    // The rows 0, 1, 2 become 0, 10, 2, then -1, 0, 10, 2 after the insert, and -1, 0, 10 after
    // the delete. The new text is longer than the one letter it replaces and must not run into its
    // neighbours.
    s.SetRow(1, {int64_t{10}, std::u16string(u"longer text")});
    s.InsertRow(0, {int64_t{-1}, TValue{}});
    s.DeleteRow(3);  // the old row 2
    ASSERT_EQ(s.RowCount(), 3);
    EXPECT_EQ(s.Value(0, 0), TValue(int64_t{-1}));
    EXPECT_TRUE(s.IsNull(1, 0));
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{0}));
    EXPECT_EQ(s.TextView(1, 1), u"a");
    EXPECT_EQ(s.TextView(1, 2), u"longer text");
    EXPECT_EQ(s.Value(0, 2), TValue(int64_t{10}));
}

TEST(Snapshot, OverflowedDecimalIsNotNull) {
    Snapshot s({ftBCD});
    // Overflow is a state of its own: the number 0 is not the real value, but the field did hold
    // one, so it must not read as null.
    s.AppendBcd(0, TBcd{0, true});
    s.EndRow();
    EXPECT_FALSE(s.IsNull(0, 0));
    EXPECT_TRUE(std::get<TBcd>(s.Value(0, 0)).overflow);
}

// Integers are held at the narrowest width that fits; a wider value, a null or an edit later in
// the column must leave the earlier values intact.
TEST(Snapshot, NarrowColumnsWidenWithoutLosingValues) {
    Snapshot s({ftLargeint, ftBoolean, ftBCD});
    // The order makes the integer column grow in steps: -128 and 127 fit one byte, 300 needs two,
    // -70000 four and INT64_MAX eight. The closing 0 is a small value stored after the column is
    // already wide.
    const std::vector<int64_t> values = {1,         -128,      127,       300,       -70000,
                                         INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, 0};
    for (int64_t v : values) {
        s.AppendInt(0, v);
        // Compared with 0 rather than 1 because the remainder of a negative odd number is -1.
        s.AppendBool(1, v % 2 != 0);
        s.AppendBcd(2, TBcd{v, false});
        s.EndRow();
    }
    // Row 0 turns null, or overflowed in the decimal column. The insert then pushes -128 to row 2,
    // where the delete removes it, so the count is unchanged and from row 2 on row i holds
    // values[i] again, which the loop below relies on.
    s.SetRow(0, {TValue{}, TValue{}, TBcd{0, true}});
    s.InsertRow(1, {int64_t{5000000000}, true, TBcd{-1, false}});
    s.DeleteRow(2);  // the old row 1 (-128)
    ASSERT_EQ(s.RowCount(), static_cast<int>(values.size()));
    EXPECT_TRUE(s.IsNull(0, 0));
    EXPECT_TRUE(s.IsNull(1, 0));
    EXPECT_TRUE(std::get<TBcd>(s.Value(2, 0)).overflow);
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{5000000000}));
    EXPECT_EQ(s.Value(2, 1), TValue(TBcd{-1, false}));
    for (size_t i = 2; i < values.size(); ++i) {
        const int row = static_cast<int>(i);
        EXPECT_FALSE(s.IsNull(0, row));
        EXPECT_EQ(s.Value(0, row), TValue(values[i])) << i;
        EXPECT_EQ(s.Value(1, row), TValue(values[i] % 2 != 0)) << i;
        EXPECT_EQ(s.Value(2, row), TValue(TBcd{values[i], false})) << i;
    }
}

TEST(Snapshot, ValuesLongerThanTheInlineLengthComeBackWhole) {
    Snapshot s({ftBlob, ftMemo});
    // Both lengths lie just above 2 to the power 24, by 5 bytes and by 1 code unit. A length cut
    // to 24 bits would come back as 5 and 1.
    const std::string big(0x1000005, '\x5A');
    const std::u16string text(0x1000001, u'\u4E2D');
    s.AppendBytes(0, big.data(), big.size());
    s.AppendText(1, text.data(), text.size());
    s.EndRow();
    // Short values behind the huge ones show that the position of the next value is right as well.
    s.AppendBytes(0, "ab", 2);
    s.AppendText(1, u"cd", 2);
    s.EndRow();
    EXPECT_EQ(std::get<TBytes>(s.Value(0, 0)).data.size(), big.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print millions of characters.
    EXPECT_TRUE(std::get<TBytes>(s.Value(0, 0)).data == big);
    EXPECT_TRUE(s.TextView(1, 0) == text);
    EXPECT_EQ(s.Value(0, 1), TValue(TBytes{"ab"}));
    EXPECT_EQ(s.TextView(1, 1), u"cd");
}

}  // namespace

namespace {

// A column that never held a null keeps no states; asking it must not read past them.
TEST(Snapshot, IsNullOnAColumnWithoutNulls) {
    Snapshot s({ftMemo, ftInteger});
    for (int i = 0; i < 3; ++i) {
        s.AppendText(0, u"memo", 4);
        s.AppendInt(1, i);
        s.EndRow();
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(s.IsNull(0, row));
        EXPECT_FALSE(s.IsNull(1, row));
    }
    // The first null arrives after three filled rows; those rows must still read as not null once
    // the column starts to keep states.
    s.AppendNull(0);
    s.AppendInt(1, 3);
    s.EndRow();
    EXPECT_TRUE(s.IsNull(0, 3));
    EXPECT_FALSE(s.IsNull(0, 2));
}

}  // namespace

// A value the kind cannot hold stays the driver's text, a rounded decimal keeps its exact text,
// and both, like a row's being known, follow their rows through inserts and deletes.
TEST(Snapshot, TextOfOtherKindsExactDecimalsAndUnknownRowsFollowTheirRows) {
    Snapshot s({ftInteger, ftBCD, ftDate});
    s.AppendInt(0, 1);
    // The fixed point keeps four decimals: 1.123456 times 10000 is 11234.56, rounded to 11235,
    // with the exact text carried beside it.
    s.AppendBcd(1, TBcd{11235, false, "1.123456"});
    s.AppendValue(2, std::u16string(u"0044-03-15 BC"));
    s.EndRow();
    s.AppendValue(0, std::u16string(u"abc"));
    s.AppendBcd(1, TBcd{0, true, "NaN"});
    s.AppendDate(2, TDate{2024, 1, 2});
    s.EndRow();
    // The two appended rows move to 1 and 2, and their side texts have to move with them. The new
    // row 0 is then marked as not known, while row 1 stays known.
    s.InsertRow(0, {int64_t{7}, TBcd{10000, false}, TValue{}});
    s.SetRowKnown(0, false);
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{1}));
    EXPECT_EQ(s.Value(1, 1), TValue(TBcd{11235, false, "1.123456"}));
    EXPECT_EQ(s.Value(2, 1), TValue(std::u16string(u"0044-03-15 BC")));
    EXPECT_EQ(s.Value(0, 2), TValue(std::u16string(u"abc")));
    EXPECT_EQ(s.Value(1, 2), TValue(TBcd{0, true, "NaN"}));
    EXPECT_FALSE(s.RowKnown(0));
    EXPECT_TRUE(s.RowKnown(1));
    // Removes the row with the BC date, so the "abc" row becomes row 1. Replacing that row must
    // also drop its old texts: the decimal is expected back as 5 without "NaN" beside it.
    s.DeleteRow(1);
    s.SetRow(1, {int64_t{2}, TBcd{5, false}, TDate{2025, 1, 1}});
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{2}));
    EXPECT_EQ(s.Value(1, 1), TValue(TBcd{5, false}));
    EXPECT_EQ(s.Value(0, 0), TValue(int64_t{7}));
    EXPECT_TRUE(s.IsNull(2, 0));
    EXPECT_FALSE(s.RowKnown(0));
    EXPECT_TRUE(s.RowKnown(1));
}

namespace {

// Appends v through the typed call a fetch uses for its alternative.
void AppendTyped(Snapshot& s, int col, const TValue& v) {
    // Null is tested first, and the last branch takes what is left to be TBytes; std::get would
    // throw for an alternative added to TValue and not handled here.
    if (IsNullValue(v))
        s.AppendNull(col);
    else if (const auto* i = std::get_if<int64_t>(&v))
        s.AppendInt(col, *i);
    else if (const auto* b = std::get_if<bool>(&v))
        s.AppendBool(col, *b);
    else if (const auto* f = std::get_if<double>(&v))
        s.AppendFloat(col, *f);
    else if (const auto* d = std::get_if<TBcd>(&v))
        s.AppendBcd(col, *d);
    else if (const auto* date = std::get_if<TDate>(&v))
        s.AppendDate(col, *date);
    else if (const auto* t = std::get_if<TTime>(&v))
        s.AppendTime(col, *t);
    else if (const auto* ts = std::get_if<TTimeStamp>(&v))
        s.AppendTimeStamp(col, *ts);
    else if (const auto* text = std::get_if<std::u16string>(&v))
        s.AppendText(col, text->data(), text->size());
    else
        s.AppendBytes(col, std::get<TBytes>(v).data.data(), std::get<TBytes>(v).data.size());
}

}  // namespace

// Every way into a column (typed append, value append, insert, set) keeps the same value, also
// between a null and a wide neighbour, and a delete leaves the others in place. A value of
// another alternative is held as the column's kind holds it.
TEST(Snapshot, EveryKindHoldsItsValuesEveryWayIn) {
    // in and out differ where the column converts: 2.75 in an integer column is held as 2, and 3
    // in a float column as 3.0. Bytes in a text column, or text in a blob, come back as null,
    // while text in a numeric, date or time column stays text.
    struct Case {
        TFieldType kind;
        TValue in;
        TValue out;
        TValue wide;  // a neighbour that needs more room than in
    };
    const TTimeStamp stamp{2024, 2, 29, 23, 59, 58, 123456789};
    const std::vector<Case> cases = {
        {ftSmallint, int64_t{-5}, int64_t{-5}, int64_t{INT64_MIN}},
        {ftInteger, int64_t{100000}, int64_t{100000}, int64_t{1} << 40},
        {ftLargeint, int64_t{INT64_MAX}, int64_t{INT64_MAX}, int64_t{-1}},
        {ftBoolean, true, true, false},
        {ftBCD, TBcd{-12345, false}, TBcd{-12345, false}, TBcd{0, true, "1e40"}},
        {ftBCD, TBcd{1, false, "0.00001"}, TBcd{1, false, "0.00001"}, TBcd{int64_t{1} << 50}},
        {ftFloat, -0.25, -0.25, 1e300},
        {ftFloat, int64_t{3}, 3.0, 0.5},
        {ftInteger, 2.75, int64_t{2}, int64_t{1} << 33},
        {ftDate, TDate{-44, 3, 15}, TDate{-44, 3, 15}, TDate{9999, 12, 31}},
        {ftTime, TTime{23, 59, 59}, TTime{23, 59, 59}, TTime{}},
        {ftDateTime, stamp, stamp, TTimeStamp{}},
        {ftTime, std::u16string(u"25:00"), std::u16string(u"25:00"), TTime{1, 2, 3}},
        {ftFloat, std::u16string(u"NaN"), std::u16string(u"NaN"), 1.5},
        {ftString, std::u16string(u"abc"), std::u16string(u"abc"), std::u16string(300, u'x')},
        {ftFixedChar, std::u16string(u"ab  "), std::u16string(u"ab  "), std::u16string(u"")},
        {ftWideString, std::u16string(u"\u4E2D"), std::u16string(u"\u4E2D"), std::u16string(u"z")},
        {ftWideMemo, std::u16string(u""), std::u16string(u""), std::u16string(u"memo")},
        {ftGuid, std::u16string(u"{0-1}"), std::u16string(u"{0-1}"), std::u16string(u"g")},
        {ftWideString, TBytes{"\1"}, TValue{}, std::u16string(u"kept")},
        {ftVarBytes, TBytes{std::string("\0\xFF", 2)}, TBytes{std::string("\0\xFF", 2)},
         TBytes{std::string(70, 'b')}},
        {ftBlob, TBytes{""}, TBytes{""}, TBytes{"blob"}},
        {ftBlob, std::u16string(u"text"), TValue{}, TBytes{"kept"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Snapshot s({c.kind});
        // IsNull has to agree with Value at each step. TextView is asked for text kinds alone, and
        // a null is expected there as an empty text.
        const auto check = [&](int row, const TValue& want, const char* step) {
            EXPECT_EQ(s.Value(0, row), want) << "case " << i << ' ' << step << " row " << row;
            EXPECT_EQ(s.IsNull(0, row), IsNullValue(want)) << "case " << i << ' ' << step;
            const auto* text = std::get_if<std::u16string>(&want);
            if (IsTextKind(c.kind) || c.kind == ftWideMemo) {
                EXPECT_EQ(s.TextView(0, row), text ? *text : std::u16string())
                    << "case " << i << ' ' << step;
            }
        };
        // Raw text enters other kinds only as a value.
        const bool typed =
            c.in.index() == c.out.index() && !(std::holds_alternative<std::u16string>(c.in) &&
                                               !IsTextKind(c.kind) && c.kind != ftWideMemo);
        // A converting case such as 2.75 into an integer column fails the index test, and "25:00"
        // in a time column fails the second one although in and out are both text; these go
        // through AppendValue.
        if (typed)
            AppendTyped(s, 0, c.in);
        else
            s.AppendValue(0, c.in);
        s.EndRow();
        s.AppendNull(0);
        s.EndRow();
        s.AppendValue(0, c.in);
        s.EndRow();
        AppendTyped(s, 0, c.wide);
        s.EndRow();
        // The appended rows are in, null, in, wide. The insert gives in, in, null, in, wide, and
        // SetRow turns the last one back into in, so a wide value is also replaced by a narrower
        // one.
        s.InsertRow(1, {c.in});
        s.SetRow(4, {c.in});
        // c.in, c.in, null, c.in, c.in
        for (int row : {0, 1, 3, 4}) check(row, c.out, "filled");
        check(2, TValue{}, "null");
        // Now in, in, null, wide, in; deleting row 0 leaves in, null, wide, in, as checked below.
        s.SetRow(3, {c.wide});
        s.DeleteRow(0);
        ASSERT_EQ(s.RowCount(), 4);
        check(0, c.out, "after delete");
        check(1, TValue{}, "after delete");
        check(2, c.wide, "after delete");
        check(3, c.out, "after delete");
    }
}
