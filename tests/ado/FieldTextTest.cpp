// Typed text into field values: conversion, ranges, regional formats and the editor's filter.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"
#include "base/FormatSettings.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/ShowValue.h"
#include "text/Cp950.h"

using namespace ado::dataset;

namespace {

// What a text becomes: "int:5" and so on, or "error:" and the whole message.
std::string Parse(const TFieldDef& def, const std::u16string& text) {
    // Value and error share one string form, so a single table can expect either. Only
    // EDatabaseError is turned into text; another exception escapes and fails the test.
    try {
        return ShowValue(ParseFieldText(def, text));
    } catch (const EDatabaseError& e) {
        return std::string("error:") + e.what();
    }
}

// One row of a table: the field definition, the typed text, and the result in the form that Parse
// returns, either a tagged value or the full error message.
struct ParseCase {
    TFieldDef def;
    std::u16string text;
    std::string expected;
};

// Puts other regional settings in force for one block. FormatSettings is shared by the tests in
// this program, so the destructor must put the old ones back, also when the block is left early;
// otherwise later tests would parse with the wrong separators.
class SettingsScope {
  public:
    // The initializer copies the current settings before the body overwrites them; this order is
    // what makes the restore possible.
    explicit SettingsScope(const TFormatSettings& s) : saved_(FormatSettings) {
        FormatSettings = s;
    }
    ~SettingsScope() { FormatSettings = saved_; }

  private:
    TFormatSettings saved_;
};

// Uses EXPECT, not ASSERT, so one wrong case does not hide those after it. The typed text is added
// to the message because the failures share the line number of this loop.
void RunCases(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.def, c.text), c.expected) << "text '" << text::Utf16ToUtf8(c.text) << "'";
}

TEST(ParseFieldText, Integers) {
    RunCases({
        {Def(ftSmallint), u"-32768", "int:-32768"},
        {Def(ftSmallint), u"32767", "int:32767"},
        {Def(ftSmallint), u"+12", "int:12"},
        {Def(ftSmallint), u" 7 ", "int:7"},
        {Def(ftSmallint), u"32768",
         "error:'32768' is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
        {Def(ftSmallint), u"-32769",
         "error:'-32769' is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
        {Def(ftWord), u"65535", "int:65535"},
        {Def(ftWord), u"-1",
         "error:'-1' is not a valid value for field 'N'. The allowed range is 0 to 65535"},
        {Def(ftWord), u"65536",
         "error:'65536' is not a valid value for field 'N'. The allowed range is 0 to 65535"},
        {Def(ftInteger), u"-2147483648", "int:-2147483648"},
        {Def(ftInteger), u"2147483648",
         "error:'2147483648' is not a valid value for field 'N'. The allowed range is -2147483648 "
         "to 2147483647"},
        {Def(ftLargeint), u"-9223372036854775808", "int:-9223372036854775808"},
        {Def(ftLargeint), u"9223372036854775807", "int:9223372036854775807"},
        {Def(ftLargeint), u"9223372036854775808",
         "error:'9223372036854775808' is not a valid value for field 'N'. The allowed range is "
         "-9223372036854775808 to 9223372036854775807"},
        {Def(ftLargeint), u"123456789012345678901234567890",
         "error:'123456789012345678901234567890' is not a valid value for field 'N'. The allowed "
         "range is -9223372036854775808 to 9223372036854775807"},
        {Def(ftInteger), u"abc", "error:'abc' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"1.5", "error:'1.5' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"1e3", "error:'1e3' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"-", "error:'-' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"1 2", "error:'1 2' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"\uff11",
         "error:'\xef\xbc\x91' is not a valid integer value for field 'N'"},
        {Def(ftInteger), u"", "null"},
        {Def(ftInteger), u"  ", "null"},
    });
}

// A decimal is shown as a count of ten-thousandths: 12.50 gives 125000 and -0.0001 gives -1.
// Exponents and NAN are for floats only. The fifteen nines come without a precision that could
// refuse them, yet they fail, as 9999999999999990000 ten-thousandths are more than a signed 64-bit
// integer can count.
TEST(ParseFieldText, FloatsAndDecimals) {
    RunCases({
        {Def(ftFloat), u"1.5", "float:1.5"},
        {Def(ftFloat), u"-2.5E3", "float:-2500"},
        {Def(ftFloat), u"+1e-2", "float:0.01"},
        {Def(ftFloat), u".5", "float:0.5"},
        {Def(ftFloat), u"5.", "float:5"},
        {Def(ftFloat), u"1e", "error:'1e' is not a valid floating point value for field 'N'"},
        {Def(ftFloat), u"1,5", "error:'1,5' is not a valid floating point value for field 'N'"},
        {Def(ftFloat), u"1e999", "error:'1e999' is not a valid floating point value for field 'N'"},
        // Not finite: as the cell shows them, and PostgreSQL's spelling, in any case.
        {Def(ftFloat), u"NAN", "float:nan"},
        {Def(ftFloat), u"nan", "float:nan"},
        {Def(ftFloat), u"INF", "float:inf"},
        {Def(ftFloat), u"-INF", "float:-inf"},
        {Def(ftFloat), u"-Infinity", "float:-inf"},
        {Def(ftFloat), u"infin", "error:'infin' is not a valid floating point value for field 'N'"},
        {Def(ftFloat), u"nan1", "error:'nan1' is not a valid floating point value for field 'N'"},
        {Def(ftBCD, 0, 15, 2), u"NAN", "error:'NAN' is not a valid decimal value for field 'N'"},
        {Def(ftFloat), u"", "null"},
        {Def(ftBCD, 0, 15, 2), u"12.50", "bcd:125000"},
        {Def(ftBCD, 0, 15, 4), u"-0.0001", "bcd:-1"},
        {Def(ftBCD, 0, 0, 0), u"999999999999999",
         "error:'999999999999999' is not a valid decimal value for field 'N'"},
        {Def(ftBCD, 0, 15, 2), u"1e2", "error:'1e2' is not a valid decimal value for field 'N'"},
        {Def(ftBCD, 0, 15, 2), u"abc", "error:'abc' is not a valid decimal value for field 'N'"},
        {Def(ftBCD, 0, 15, 2), u"", "null"},
    });
}

// What the operator types lands exactly or is refused: places beyond four are held rounded for
// the cell beside the text to write; places beyond the column's scale and integer digits beyond
// its precision are conversion errors.
TEST(ParseFieldText, TypedDecimalIsHeldAsTypedOrRefused) {
    // After the equals sign stands the text to write, present only when four places cannot hold
    // the value: 1.23456 is held as 12346 beside its text, while 1.23450 loses its last zero and
    // needs none. With precision 15 and scale 2, 13 integer digits fit; leading zeros do not
    // count, so -0010000000000000.5 fails with 14. The column's range is tested before the field's
    // own capacity: 29 integer digits against a precision of 30 and scale of 2 give the range
    // message, but 1000000000000000 fits the column and gets the general one.
    RunCases({
        // Within the scale: the value, and past four places the text to write.
        {Def(ftBCD, 0, 15, 5), u"1.23456", "bcd:12346=1.23456"},
        {Def(ftBCD, 0, 15, 5), u"-1.23455", "bcd:-12346=-1.23455"},  // held away from zero
        {Def(ftBCD, 0, 15, 5), u"1.23450", "bcd:12345"},
        {Def(ftBCD, 0, 15, 6), u"+0.000049", "bcd:0=0.000049"},
        {Def(ftBCD, 0, 15, 6), u"9.999960", "bcd:100000=9.99996"},
        {Def(ftBCD, 0, 38, 10), u"123456789.0123456789", "bcd:1234567890123=123456789.0123456789"},
        {Def(ftBCD, 0, 15, 2), u"1.23", "bcd:12300"},
        {Def(ftBCD, 0, 15, 2), u"1.230", "bcd:12300"},  // the same value: lands exactly
        {Def(ftBCD, 0, 5, 0), u"-7.", "bcd:-70000"},
        {Def(ftBCD, 0, 15, 2), u"9999999999999.99", "bcd:99999999999999900"},
        {Def(ftBCD, 0, 4, 4), u"-0.9999", "bcd:-9999"},
        // A scale that the driver does not give: nothing to refuse by.
        {Def(ftBCD, 0, 0, 0), u"1.234567", "bcd:12346=1.234567"},
        // Places the column would round away.
        {Def(ftBCD, 0, 15, 2), u"1.234",
         "error:'1.234' is not a valid value for field 'N'. The field holds 2 decimal places"},
        {Def(u"price", ftBCD, 0, 15, 5), u" 1.234561 ",
         "error:'1.234561' is not a valid value for field 'price'. The field holds 5 decimal "
         "places"},
        {Def(ftBCD, 0, 15, 1), u"-0.05",
         "error:'-0.05' is not a valid value for field 'N'. The field holds 1 decimal place"},
        {Def(ftBCD, 0, 5, 0), u"-0.5",
         "error:'-0.5' is not a valid value for field 'N'. The field holds no decimal places"},
        {Def(ftBCD, 0, 15, 2), u"9999999999999.995",
         "error:'9999999999999.995' is not a valid value for field 'N'. The field holds 2 "
         "decimal places"},
        // Integer digits beyond the precision.
        {Def(ftBCD, 0, 15, 2), u"10000000000000",
         "error:'10000000000000' is not a valid value for field 'N'. The allowed range is "
         "-9999999999999.99 to 9999999999999.99"},
        {Def(ftBCD, 0, 15, 2), u"-0010000000000000.5",
         "error:'-0010000000000000.5' is not a valid value for field 'N'. The allowed range is "
         "-9999999999999.99 to 9999999999999.99"},
        {Def(ftBCD, 0, 5, 0), u"-100000",
         "error:'-100000' is not a valid value for field 'N'. The allowed range is -99999 to "
         "99999"},
        {Def(ftBCD, 0, 4, 4), u"1",
         "error:'1' is not a valid value for field 'N'. The allowed range is -0.9999 to 0.9999"},
        {Def(ftBCD, 0, 30, 2), u"12345678901234567890123456789.9",
         "error:'12345678901234567890123456789.9' is not a valid value for field 'N'. The allowed "
         "range is -9999999999999999999999999999.99 to 9999999999999999999999999999.99"},
        // Within the column but beyond what the field holds.
        {Def(ftBCD, 0, 30, 2), u"1000000000000000",
         "error:'1000000000000000' is not a valid decimal value for field 'N'"},
    });
}

// A boolean may be shortened to its first letter and typed in any case, but extra letters are
// refused. Days are checked against the calendar, so February 29 passes in 2024 and fails in 2023.
// Month and day may have one digit, but the separator must be that of the format. Seconds may be
// left out of a time, minutes may not, and a date alone in a date and time field means midnight.
TEST(ParseFieldText, BooleansDatesAndTimesInDefaultSettings) {
    RunCases({
        {Def(ftBoolean), u"True", "bool:true"},
        {Def(ftBoolean), u"fALSE", "bool:false"},
        {Def(ftBoolean), u"t", "bool:true"},
        {Def(ftBoolean), u"yes", "error:'yes' is not a valid boolean value for field 'N'"},
        {Def(ftBoolean), u"Truest", "error:'Truest' is not a valid boolean value for field 'N'"},
        {Def(ftBoolean), u"", "null"},
        {Def(ftDate), u"2024-02-29", "date:2024-02-29"},
        {Def(ftDate), u"2024-2-3", "date:2024-02-03"},
        {Def(ftDate), u"2023-02-29", "error:'2023-02-29' is not a valid date value for field 'N'"},
        {Def(ftDate), u"2024-13-01", "error:'2024-13-01' is not a valid date value for field 'N'"},
        {Def(ftDate), u"2024/01/01", "error:'2024/01/01' is not a valid date value for field 'N'"},
        {Def(ftDate), u"2024-01-01x",
         "error:'2024-01-01x' is not a valid date value for field 'N'"},
        {Def(ftDate), u"", "null"},
        {Def(ftTime), u"13:05:09", "time:13:05:09"},
        {Def(ftTime), u"7:05", "time:07:05:00"},
        {Def(ftTime), u"24:00:00", "error:'24:00:00' is not a valid time value for field 'N'"},
        {Def(ftTime), u"12:60", "error:'12:60' is not a valid time value for field 'N'"},
        {Def(ftTime), u"12", "error:'12' is not a valid time value for field 'N'"},
        {Def(ftDateTime), u"2024-02-29 13:05:09", "ts:2024-02-29 13:05:09.000000000"},
        {Def(ftDateTime), u"2024-02-29 13:05:09.25", "ts:2024-02-29 13:05:09.250000000"},
        {Def(ftDateTime), u"2024-02-29", "ts:2024-02-29 00:00:00.000000000"},
        {Def(ftDateTime), u"2024-02-29 25:00",
         "error:'2024-02-29 25:00' is not a valid date and time value for field 'N'"},
        {Def(ftDateTime), u"", "null"},
    });
}

TEST(ParseFieldText, RegionalFormats) {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ShortDateFormat = u"dd.MM.yy";
    // The typed times below have nothing that answers to the t at the end of this pattern, and
    // they are accepted all the same.
    s.LongTimeFormat = u"h:mm:ss AP t";
    s.TrueString = u"\u662f";  // "yes" in Chinese
    s.FalseString = u"\u5426";
    // Must come after the last change to s, because the scope copies the settings as they are now,
    // and must live until RunCases returns.
    SettingsScope scope(s);
    // With a decimal comma the point is refused, not skipped as a thousands separator; otherwise
    // 1.000 could land as 1000. Error messages show the range with the comma, but the text to
    // write keeps the point: -1,23456 becomes -1.23456. Day comes before month, so 1.2.1999 is
    // February 1, and the two-digit years 24 and 99 become 2024 and 1999. The AM or PM mark is
    // optional: 13:05:00 passes without it and is refused with PM, and 12:05 am is five past
    // midnight.
    RunCases({
        {Def(ftFloat), u"1,5", "float:1.5"},
        {Def(ftFloat), u"1.5", "error:'1.5' is not a valid floating point value for field 'N'"},
        {Def(ftBCD, 0, 15, 2), u"-12,5", "bcd:-125000"},
        {Def(ftBCD, 0, 15, 5), u"-1,23456", "bcd:-12346=-1.23456"},
        {Def(ftBCD, 0, 15, 2), u"1,234",
         "error:'1,234' is not a valid value for field 'N'. The field holds 2 decimal places"},
        {Def(ftBCD, 0, 15, 2), u"1.000",
         "error:'1.000' is not a valid decimal value for field 'N'"},
        {Def(ftBCD, 0, 5, 2), u"1000",
         "error:'1000' is not a valid value for field 'N'. The allowed range is -999,99 to 999,99"},
        {Def(ftBoolean), u"\u662f", "bool:true"},
        {Def(ftBoolean), u"\u5426", "bool:false"},
        {Def(ftBoolean), u"True", "error:'True' is not a valid boolean value for field 'N'"},
        {Def(ftDate), u"29.02.24", "date:2024-02-29"},
        {Def(ftDate), u"1.2.1999", "date:1999-02-01"},
        {Def(ftDate), u"01.02.99", "date:1999-02-01"},
        {Def(ftDate), u"2024-02-29", "error:'2024-02-29' is not a valid date value for field 'N'"},
        {Def(ftTime), u"1:05:00 PM", "time:13:05:00"},
        {Def(ftTime), u"12:05 am", "time:00:05:00"},
        {Def(ftTime), u"13:05:00", "time:13:05:00"},
        {Def(ftTime), u"13:05:00 PM",
         "error:'13:05:00 PM' is not a valid time value for field 'N'"},
        {Def(ftDateTime), u"29.02.24 1:05:09 PM", "ts:2024-02-29 13:05:09.000000000"},
    });
}

// Size counts characters, not UTF-16 units: the a and the character outside the BMP take three
// units but fill a size of 2. Size 0 means no limit, and a memo ignores its size. For the GUID, a
// trim before the cut alone would not do: the x at the end shields the blanks before it, and the
// cut at six would then leave them at the end.
TEST(ParseFieldText, TextIsCutToTheDefinedSize) {
    RunCases({
        {Def(ftString, 5), u"abcdefg", "text:abcde"},
        {Def(ftString, 5), u"abc", "text:abc"},
        {Def(ftString, 5), u"", "text:"},  // empty text, not null
        {Def(ftFixedChar, 3), u"ab ", "text:ab "},
        {Def(ftWideString, 2), u"\u4e2d\u6587\u5b57", "text:\xe4\xb8\xad\xe6\x96\x87"},
        // a character outside the BMP counts once and is never split
        {Def(ftWideString, 2), u"a\U00020000b", "text:a\xf0\xa0\x80\x80"},
        {Def(ftWideString, 1), u"\U00020000b", "text:\xf0\xa0\x80\x80"},
        {Def(ftString, 0), u"unlimited", "text:unlimited"},
        {Def(ftMemo, 3), u"long text", "text:long text"},
        // a GUID is trimmed, also where the cut leaves a blank at its end
        {Def(ftGuid, 6), u" {ab} \u00a0x", "text:{ab}"},
    });
}

// The filter sees one character without its position or the text around it, so it can only drop
// what could never belong. A minus is let through for ftWord, and it is ParseFieldText that
// refuses -1.
TEST(FieldAcceptsChar, FiltersByKind) {
    struct Case {
        TFieldType kind;
        const char16_t* accepted;
        const char16_t* refused;
    };
    // The letters allowed for floats are those of E, NAN and INF in both cases. The t is refused,
    // so the filter is narrower than the parser, which also takes Infinity. Text, date and boolean
    // fields let every character listed here through and leave the judgement to the parser.
    const std::vector<Case> cases = {
        {ftSmallint, u"0123456789+-", u"aE.e, "},
        {ftWord, u"0123456789+-", u"x."},
        {ftInteger, u"0123456789+-", u"eE."},
        {ftLargeint, u"0123456789+-", u"."},
        {ftFloat, u"0123456789+-Ee.NAIFnaif", u"xt, "},
        {ftBCD, u"0123456789+-.", u"Ee,xN "},
        {ftString, u"aZ .,\u4e2d", u""},
        {ftDate, u"0-/.a", u""},
        {ftBoolean, u"Tf", u""},
    };
    for (const auto& c : cases) {
        const TFieldDef def = Def(c.kind);
        // Walks the UTF-16 units up to the closing zero, so an empty list tests nothing. The
        // character is printed as a number because a failing one may not be printable.
        for (const char16_t* p = c.accepted; *p; ++p)
            EXPECT_TRUE(FieldAcceptsChar(def, *p)) << c.kind << " " << static_cast<int>(*p);
        for (const char16_t* p = c.refused; *p; ++p)
            EXPECT_FALSE(FieldAcceptsChar(def, *p)) << c.kind << " " << static_cast<int>(*p);
        EXPECT_TRUE(FieldAcceptsChar(def, u'\b'));  // Backspace stays the editor's
    }
    // The decimal separator is looked up at the time of the call: the point that passed for
    // decimals above is refused once the comma is set.
    TFormatSettings s;
    s.DecimalSeparator = u',';
    SettingsScope scope(s);
    EXPECT_TRUE(FieldAcceptsChar(Def(ftBCD), u','));
    EXPECT_FALSE(FieldAcceptsChar(Def(ftBCD), u'.'));
    EXPECT_TRUE(FieldAcceptsChar(Def(ftFloat), u','));
}

}  // namespace

namespace {

// The text a cell editor starts with must give back the value it shows, or committing an
// untouched editor would change the row.
TEST(FieldEditText, ParsesBackToTheSameValue) {
    // Values that lose something if the text is shortened: 0.1 + 0.2 needs 17 digits, one
    // timestamp has a single nanosecond, and a string ends in blanks. The decimal 0.999959 is held
    // rounded as 10000, which is 1.0000; a column of precision 6 and scale 6 ends at 0.999999, so
    // an editor opened on the rounded value would be refused when committed untouched.
    const std::vector<std::pair<TFieldDef, TValue>> cases = {
        {Def(ftSmallint), int64_t{-32768}},
        {Def(ftLargeint), int64_t{INT64_MIN}},
        {Def(ftFloat), 0.1 + 0.2},
        {Def(ftFloat), -1.5e-300},
        {Def(ftBCD, 0, 15, 2), TBcd{-125000, false}},
        {Def(ftBCD, 0, 18, 4), TBcd{1, false}},
        // Held rounded: the editor opens on the database's digits, which fit the column.
        {Def(ftBCD, 0, 15, 5), TBcd{-12346, false, "-1.23456"}},
        {Def(ftBCD, 0, 6, 6), TBcd{10000, false, "0.999959"}},
        {Def(ftBoolean), false},
        {Def(ftDate), TDate{1, 1, 1}},
        {Def(ftTime), TTime{23, 59, 59}},
        {Def(ftDateTime), TTimeStamp{2024, 2, 29, 13, 5, 9, 0}},
        {Def(ftDateTime), TTimeStamp{2024, 2, 29, 13, 5, 9, 123456000}},
        {Def(ftDateTime), TTimeStamp{2024, 2, 29, 0, 0, 0, 1}},
        {Def(ftString, 10), std::u16string(u"x  ")},
        {Def(ftDate), TDate{1900, 1, 2}},
        {Def(ftDateTime), TTimeStamp{2100, 12, 31, 12, 0, 0, 0}},
    };
    TFormatSettings regional;
    regional.DecimalSeparator = u',';
    regional.ShortDateFormat = u"d/M/yyyy";
    regional.LongTimeFormat = u"h:mm:ss AP";
    // In two digits 1900 and 2100 would both be 00 and could not be told apart when read back, so
    // the editor's text must carry the whole year even under this pattern.
    TFormatSettings twoDigitYears;
    twoDigitYears.ShortDateFormat = u"M/d/yy";
    for (const TFormatSettings& settings : {TFormatSettings{}, regional, twoDigitYears}) {
        // Writing and parsing must run under the same settings, and the scope ends with each
        // round, so the next one starts from the original settings.
        SettingsScope scope(settings);
        for (const auto& [def, value] : cases) {
            const std::u16string text = FieldEditText(def, value);
            // Compares values, not texts, and so includes the database's digits kept beside a
            // rounded decimal; losing them would count as a change.
            EXPECT_EQ(Parse(def, text), ShowValue(value)) << text::Utf16ToUtf8(text);
        }
    }
}

}  // namespace

namespace {

// One text for the cell and its editor: every digit a double needs, positional from 0.00001 up
// to 15 integer digits; four-digit years whatever the pattern; fractions of a second shown.
TEST(FormatFieldValue, ShowsWhatTheValueHolds) {
    // Pairs on both sides of each switch of notation: 0.00001 is still positional and 1E-6 is not,
    // and 1e15 is the first power of ten with 16 integer digits. Zero keeps its minus sign, NaN
    // drops it. The smallest double prints as 5E-324, just the digits needed to read it back.
    const std::vector<std::pair<TValue, std::u16string>> floats = {
        {0.1 + 0.2, u"0.30000000000000004"},
        {-0.0, u"-0"},
        {1e-5, u"0.00001"},
        {1e-6, u"1E-6"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1E15"},
        {-1.5e300, u"-1.5E300"},
        {5e-324, u"5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), u"NAN"},
        {std::numeric_limits<double>::infinity(), u"INF"},
        {-std::numeric_limits<double>::infinity(), u"-INF"},
    };
    for (const auto& [value, text] : floats) {
        EXPECT_EQ(text::Utf16ToUtf8(FormatFieldValue(Def(ftFloat), value)),
                  text::Utf16ToUtf8(text));
        // Cell and editor must agree, or a value would seem to change as soon as its editor opens.
        EXPECT_EQ(FieldEditText(Def(ftFloat), value), text);
    }
    TFormatSettings s;
    s.ShortDateFormat = u"M/d/yy";
    s.LongTimeFormat = u"h:mm:ss AP";
    SettingsScope scope(s);
    // The pattern asks for two-digit years, but 1926 is shown in full, since 26 could also be read
    // as 2026. Below, hour 0 becomes 12 AM, and the 120000000 nanoseconds appear as .12 after the
    // seconds, ahead of the AM mark and without trailing zeros.
    EXPECT_EQ(FormatFieldValue(Def(ftDate), TDate{1926, 2, 3}), u"2/3/1926");
    EXPECT_EQ(FormatFieldValue(Def(ftDateTime), TTimeStamp{2024, 2, 29, 0, 5, 9, 120000000}),
              u"2/29/2024 12:05:09.12 AM");
    // -5 counts ten-thousandths, so the text is -0.0005. The cell shows the places the value holds
    // even though the column's scale is 2, rather than rounding it to zero.
    EXPECT_EQ(FormatFieldValue(Def(ftBCD, 0, 15, 2), TBcd{-5, false}), u"-0.0005");
}

}  // namespace
