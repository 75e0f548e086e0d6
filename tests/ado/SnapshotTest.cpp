#include <gtest/gtest.h>

#include "ado/dataset/Snapshot.h"

namespace {

TEST(Snapshot, HoldsEveryKindAndNulls) {
    TSnapshot s({ftInteger, ftBCD, ftWideString, ftDate, ftBoolean, ftFloat, ftBlob});
    const std::u16string text = u"\u4E2D\U00020000";
    s.AppendInt(0, -7);
    s.AppendBcd(1, TBcd{125000, false});
    s.AppendText(2, text.data(), text.size());
    s.AppendDate(3, TDate{2024, 2, 29});
    s.AppendBool(4, true);
    s.AppendFloat(5, 0.1);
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
    TSnapshot s({ftInteger, ftString});
    for (int i = 0; i < 3; ++i) {
        s.AppendInt(0, i);
        std::u16string t(1, static_cast<char16_t>(u'a' + i));
        s.AppendText(1, t.data(), 1);
        s.EndRow();
    }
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
    TSnapshot s({ftBCD});
    s.AppendBcd(0, TBcd{0, true});
    s.EndRow();
    EXPECT_FALSE(s.IsNull(0, 0));
    EXPECT_TRUE(std::get<TBcd>(s.Value(0, 0)).overflow);
}

// Integers are held at the narrowest width that fits; a wider value, a null or an edit later in
// the column must leave the earlier values intact.
TEST(Snapshot, NarrowColumnsWidenWithoutLosingValues) {
    TSnapshot s({ftLargeint, ftBoolean, ftBCD});
    const std::vector<int64_t> values = {1, -128, 127, 300, -70000, INT32_MAX, INT32_MIN,
                                         INT64_MAX, INT64_MIN, 0};
    for (int64_t v : values) {
        s.AppendInt(0, v);
        s.AppendBool(1, v % 2 != 0);
        s.AppendBcd(2, TBcd{v, false});
        s.EndRow();
    }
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
    TSnapshot s({ftBlob, ftMemo});
    const std::string big(0x1000005, '\x5A');
    const std::u16string text(0x1000001, u'\u4E2D');
    s.AppendBytes(0, big.data(), big.size());
    s.AppendText(1, text.data(), text.size());
    s.EndRow();
    s.AppendBytes(0, "ab", 2);
    s.AppendText(1, u"cd", 2);
    s.EndRow();
    EXPECT_EQ(std::get<TBytes>(s.Value(0, 0)).data.size(), big.size());
    EXPECT_TRUE(std::get<TBytes>(s.Value(0, 0)).data == big);
    EXPECT_TRUE(s.TextView(1, 0) == text);
    EXPECT_EQ(s.Value(0, 1), TValue(TBytes{"ab"}));
    EXPECT_EQ(s.TextView(1, 1), u"cd");
}

}  // namespace

namespace {

// A column that never held a null keeps no states; asking it must not read past them.
TEST(Snapshot, IsNullOnAColumnWithoutNulls) {
    TSnapshot s({ftMemo, ftInteger});
    for (int i = 0; i < 3; ++i) {
        s.AppendText(0, u"memo", 4);
        s.AppendInt(1, i);
        s.EndRow();
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(s.IsNull(0, row));
        EXPECT_FALSE(s.IsNull(1, row));
    }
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
    TSnapshot s({ftInteger, ftBCD, ftDate});
    s.AppendInt(0, 1);
    s.AppendBcd(1, TBcd{11235, false, "1.123456"});
    s.AppendValue(2, std::u16string(u"0044-03-15 BC"));
    s.EndRow();
    s.AppendValue(0, std::u16string(u"abc"));
    s.AppendBcd(1, TBcd{0, true, "NaN"});
    s.AppendDate(2, TDate{2024, 1, 2});
    s.EndRow();
    s.InsertRow(0, {int64_t{7}, TBcd{10000, false}, TValue{}});
    s.SetRowKnown(0, false);
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{1}));
    EXPECT_EQ(s.Value(1, 1), TValue(TBcd{11235, false, "1.123456"}));
    EXPECT_EQ(s.Value(2, 1), TValue(std::u16string(u"0044-03-15 BC")));
    EXPECT_EQ(s.Value(0, 2), TValue(std::u16string(u"abc")));
    EXPECT_EQ(s.Value(1, 2), TValue(TBcd{0, true, "NaN"}));
    EXPECT_FALSE(s.RowKnown(0));
    EXPECT_TRUE(s.RowKnown(1));
    s.DeleteRow(1);
    s.SetRow(1, {int64_t{2}, TBcd{5, false}, TDate{2025, 1, 1}});
    EXPECT_EQ(s.Value(0, 1), TValue(int64_t{2}));
    EXPECT_EQ(s.Value(1, 1), TValue(TBcd{5, false}));
    EXPECT_EQ(s.Value(0, 0), TValue(int64_t{7}));
    EXPECT_TRUE(s.IsNull(2, 0));
    EXPECT_FALSE(s.RowKnown(0));
    EXPECT_TRUE(s.RowKnown(1));
}
