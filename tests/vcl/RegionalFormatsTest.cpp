// Values shown and typed in the regional formats of real locales: Qt's locale data read as the
// program reads the session's, the C library's locale set to the same locale (LOCPATH, see
// scripts/make-locales.sh) or left at "C".
#include <gtest/gtest.h>

#include <QLocale>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"
#include "base/FormatSettings.h"
#include "tests/support/FieldDefs.h"
#include "text/Cp950.h"
#include "vcl/Application.h"
#include "vcl/LocaleFormats.h"

using namespace ado::dataset;

namespace {

std::string Utf8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// Values equal as stored: doubles bit for bit, every not-a-number alike.
bool SameValue(const TValue& a, const TValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x != nullptr && y != nullptr)
        return (std::isnan(*x) && std::isnan(*y)) ||
               std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(*y);
    return a == b;
}

// Shown text parses back to the value, the editor starts with the same text, and its filter
// takes every character of it.
void ExpectRoundTrip(const TFieldDef& def, const TValue& value, const std::string& where) {
    const std::u16string shown = FormatFieldValue(def, value);
    EXPECT_EQ(FieldEditText(def, value), shown) << where;
    try {
        EXPECT_TRUE(SameValue(ParseFieldText(def, shown), value))
            << where << ": '" << Utf8(shown) << "' reads back as another value";
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << where << ": " << e.what();
    }
    for (char16_t c : shown)
        EXPECT_TRUE(FieldAcceptsChar(def, c))
            << where << ": the editor refuses U+" << std::hex << int(c) << " of " << Utf8(shown);
}

struct Column {
    const char* title;
    TFieldDef def;
    TValue value;
};

// One row of every kind.
const std::vector<Column>& RowColumns() {
    static const std::vector<Column> columns = {
        {"integer", Def(ftInteger), int64_t{-1234}},
        {"bigint", Def(ftLargeint), int64_t{INT64_MAX}},
        {"numeric(15,2)", Def(ftBCD, 0, 15, 2), TBcd{-12345678900, false}},
        {"double", Def(ftFloat), 1.5},
        {"double", Def(ftFloat), -2.5e-7},
        {"date", Def(ftDate), TDate{2024, 2, 29}},
        {"time", Def(ftTime), TTime{13, 5, 9}},
        {"timestamp", Def(ftDateTime), TTimeStamp{2024, 2, 29, 13, 5, 9, 250000000}},
        {"boolean", Def(ftBoolean), true},
    };
    return columns;
}

struct LocaleRow {
    const char* name;
    std::vector<std::u16string> texts;  // in the order of RowColumns()
};

// The texts of that row in each locale. Persian and Pashto: Extended Arabic-Indic digits and
// the Arabic decimal separator U+066B; the sign stays ASCII.
const std::vector<LocaleRow>& Rows() {
    static const std::u16string kPersianDigits[] = {
        u"-\u06f1\u06f2\u06f3\u06f4",
        u"\u06f9\u06f2\u06f2\u06f3\u06f3\u06f7\u06f2\u06f0\u06f3\u06f6\u06f8\u06f5\u06f4\u06f7"
        u"\u06f7\u06f5\u06f8\u06f0\u06f7",
        u"-\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7\u066b\u06f8\u06f9",
        u"\u06f1\u066b\u06f5",
        u"-\u06f2\u066b\u06f5E-\u06f7",
        u"\u06f2\u06f0\u06f2\u06f4/\u06f2/\u06f2\u06f9",
        u"\u06f1\u06f3:\u06f0\u06f5:\u06f0\u06f9",
        u"\u06f2\u06f0\u06f2\u06f4/\u06f2/\u06f2\u06f9 \u06f1\u06f3:\u06f0\u06f5:\u06f0\u06f9"
        u"\u066b\u06f2\u06f5",
    };
    auto persian = [&] {
        std::vector<std::u16string> v(std::begin(kPersianDigits), std::end(kPersianDigits));
        v.push_back(u"True");
        return v;
    };
    static const std::vector<LocaleRow> rows = {
        {"C.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567.89", u"1.5", u"-2.5E-7", u"2024-02-29",
          u"13:05:09", u"2024-02-29 13:05:09.25", u"True"}},
        {"zh_TW.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567.89", u"1.5", u"-2.5E-7", u"2024/2/29",
          u"\u4e0b\u53481:05:09", u"2024/2/29 \u4e0b\u53481:05:09.25", u"True"}},
        {"en_US.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567.89", u"1.5", u"-2.5E-7", u"2/29/2024",
          u"1:05:09 PM", u"2/29/2024 1:05:09.25 PM", u"True"}},
        {"de_DE.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567,89", u"1,5", u"-2,5E-7", u"29.02.2024",
          u"13:05:09", u"29.02.2024 13:05:09,25", u"True"}},
        {"fr_FR.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567,89", u"1,5", u"-2,5E-7", u"29/02/2024",
          u"13:05:09", u"29/02/2024 13:05:09,25", u"True"}},
        {"fr_CA.UTF-8",
         {u"-1234", u"9223372036854775807", u"-1234567,89", u"1,5", u"-2,5E-7", u"2024-02-29",
          u"13 h 05 min 09 s", u"2024-02-29 13 h 05 min 09,25 s", u"True"}},
        {"fa_IR.UTF-8", persian()},
        {"ps_AF.UTF-8", persian()},
    };
    return rows;
}

// Values at the edges of each kind.
std::vector<std::pair<TFieldDef, TValue>> EdgeValues() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<TFieldDef, TValue>> v = {
        {Def(ftSmallint), int64_t{-32768}},
        {Def(ftSmallint), int64_t{32767}},
        {Def(ftWord), int64_t{65535}},
        {Def(ftInteger), int64_t{INT32_MIN}},
        {Def(ftLargeint), int64_t{INT64_MIN}},
        {Def(ftLargeint), int64_t{0}},
        {Def(ftBCD, 0, 18, 4), TBcd{1, false}},
        {Def(ftBCD, 0, 18, 4), TBcd{-99999999999999999, false}},
        {Def(ftBCD, 0, 0, 0), TBcd{INT64_MAX, false}},
        {Def(ftBCD, 0, 15, 0), TBcd{-10000, false}},
        {Def(ftDate), TDate{1, 1, 1}},
        {Def(ftDate), TDate{9999, 12, 31}},
        {Def(ftDate), TDate{1999, 1, 2}},
        {Def(ftTime), TTime{0, 0, 0}},
        {Def(ftTime), TTime{12, 0, 0}},
        {Def(ftTime), TTime{11, 59, 59}},
        {Def(ftTime), TTime{23, 59, 59}},
        {Def(ftDateTime), TTimeStamp{1, 1, 1, 0, 0, 0, 1}},
        {Def(ftDateTime), TTimeStamp{9999, 12, 31, 23, 59, 59, 999999999}},
        {Def(ftDateTime), TTimeStamp{2024, 2, 29, 12, 0, 0, 0}},
        {Def(ftBoolean), false},
    };
    for (double d : {0.1 + 0.2, -0.0, 0.0, 1.0 / 3, 5e-324, 2.2250738585072014e-308,
                     std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1e15,
                     999999999999999.9, 123456789012345.6, 1e-5, 9.999999999999999e-6, -1e100,
                     9007199254740993.0, std::nan(""), -std::nan(""), inf, -inf})
        v.push_back({Def(ftFloat), d});
    return v;
}

class CLocale {
  public:
    ~CLocale() {
        std::setlocale(LC_ALL, "C");
        FormatSettings = TFormatSettings{};
    }
};

// With the C library's locale at "C", then at the locale itself: the same texts either way.
TEST(RegionalFormats, OneRowOfEveryKindInEveryLocale) {
    CLocale restore;
    for (const bool libcToo : {false, true}) {
        for (const LocaleRow& row : Rows()) {
            const char* libc = libcToo ? row.name : "C";
            ASSERT_NE(std::setlocale(LC_ALL, libc), nullptr)
                << libc << " is not available: run through ctest (LOCPATH, make_locales)";
            FormatSettings = vcl::FormatSettingsOf(QLocale(QString::fromLatin1(row.name)));
            ASSERT_EQ(row.texts.size(), RowColumns().size());
            for (size_t i = 0; i < RowColumns().size(); ++i) {
                const Column& c = RowColumns()[i];
                const std::string where =
                    std::string(row.name) + " " + c.title + " (C library " + libc + ")";
                EXPECT_EQ(Utf8(FormatFieldValue(c.def, c.value)), Utf8(row.texts[i])) << where;
                ExpectRoundTrip(c.def, c.value, where);
            }
            for (const auto& [def, value] : EdgeValues())
                ExpectRoundTrip(def, value,
                                std::string(row.name) + " kind " + std::to_string(def.DataType) +
                                    " '" + Utf8(FormatFieldValue(def, value)) + "'");
        }
    }
}

// Every locale that Qt knows: patterns with direction marks (Arabic "d\u200f/M\u200f/yyyy"),
// other digits, separators and day periods still read back what they show.
TEST(RegionalFormats, EveryQtLocaleReadsBackWhatItShows) {
    CLocale restore;
    std::vector<std::pair<TFieldDef, TValue>> values = EdgeValues();
    for (const Column& c : RowColumns()) values.push_back({c.def, c.value});
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    EXPECT_GT(locales.size(), 500);
    for (const QLocale& locale : locales) {
        FormatSettings = vcl::FormatSettingsOf(locale);
        for (const auto& [def, value] : values)
            ExpectRoundTrip(
                def, value,
                locale.name().toStdString() + " '" + Utf8(FormatFieldValue(def, value)) + "'");
    }
}

// Typed forms beyond the shown ones: ASCII digits where the locale has its own, the minus sign
// and direction marks as right-to-left text carries them, blanks of the locale around a value.
TEST(RegionalFormats, TypedTextInThePersianLocale) {
    CLocale restore;
    FormatSettings = vcl::FormatSettingsOf(QLocale(QStringLiteral("fa_IR")));
    struct Case {
        TFieldDef def;
        std::u16string typed;
        TValue value;
    };
    const std::vector<Case> cases = {
        {Def(ftInteger), u"-1234", int64_t{-1234}},
        {Def(ftInteger), u"\u200e\u2212\u06f1\u06f2", int64_t{-12}},
        {Def(ftBCD, 0, 15, 2), u"12\u066b5", TBcd{125000, false}},
        {Def(ftBCD, 0, 15, 2), u"\u06f1\u06f2\u066b\u06f7\u06f5", TBcd{127500, false}},
        {Def(ftFloat), u"\u202f\u06f1\u066b\u06f5\u202f", 1.5},
        {Def(ftDate), u"2024/2/29", TDate{2024, 2, 29}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameValue(ParseFieldText(c.def, c.typed), c.value)) << Utf8(c.typed);
        for (char16_t ch : c.typed) {
            if (ch != u'\u200e' && ch != u'\u202f') {
                EXPECT_TRUE(FieldAcceptsChar(c.def, ch)) << Utf8(c.typed) << " " << int(ch);
            }
        }
    }
    // The message quotes the text as typed.
    try {
        ParseFieldText(Def(ftInteger), u"\u06f1x");
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "'\xdb\xb1x' is not a valid integer value for field 'N'");
    }
    EXPECT_FALSE(FieldAcceptsChar(Def(ftBCD), u'.'));
    EXPECT_FALSE(FieldAcceptsChar(Def(ftInteger), u'\u0661'));  // Arabic-Indic, not Persian
}

// Times typed shorter than shown: the parts that the pattern quotes ("h", "min", "s") follow
// their numbers and may be left out with the seconds.
TEST(RegionalFormats, TypedTimesInTheFrenchCanadianLocale) {
    CLocale restore;
    FormatSettings = vcl::FormatSettingsOf(QLocale(QStringLiteral("fr_CA")));
    ASSERT_EQ(Utf8(FormatSettings.LongTimeFormat), "HH 'h' mm 'min' ss 's'");
    struct Case {
        TFieldDef def;
        std::u16string typed;
        TValue value;  // monostate: refused
    };
    const std::vector<Case> cases = {
        {Def(ftTime), u"10 h 30", TTime{10, 30, 0}},
        {Def(ftTime), u"10 h 30 min", TTime{10, 30, 0}},
        {Def(ftTime), u"10 h 30 min 15 s", TTime{10, 30, 15}},
        {Def(ftTime), u"10 H 30 MIN 15", TTime{10, 30, 15}},
        {Def(ftTime), u"10h30", TTime{10, 30, 0}},
        {Def(ftDateTime), u"2024-02-29 10 h 30", TTimeStamp{2024, 2, 29, 10, 30, 0, 0}},
        {Def(ftDateTime), u"2024-02-29 10 h 30 min 15,5 s",
         TTimeStamp{2024, 2, 29, 10, 30, 15, 500000000}},
        {Def(ftTime), u"10 h", {}},
        {Def(ftTime), u"10 h 30 s", {}},
        {Def(ftTime), u"10:30", {}},
        {Def(ftTime), u"10 h 30 min 15 s 7", {}},
    };
    for (const Case& c : cases) {
        if (std::holds_alternative<std::monostate>(c.value)) {
            EXPECT_THROW(ParseFieldText(c.def, c.typed), EDatabaseError) << Utf8(c.typed);
            continue;
        }
        try {
            EXPECT_TRUE(SameValue(ParseFieldText(c.def, c.typed), c.value)) << Utf8(c.typed);
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << Utf8(c.typed) << ": " << e.what();
        }
    }
}

// The session's locale as start-up reads it. ctest runs these in a session named by
// AS400_SESSION (see tests/CMakeLists.txt); elsewhere they skip.
struct Session {
    const char* name;
    const char* ctype;  // the C library's LC_CTYPE after start-up
    char16_t decimal;
    char32_t zero;
    const char16_t* shortDate;
    const char16_t* am;
    std::u16string shown;  // a double 1.5 and a date 2024-02-29
};

TEST(SessionLocale, ReadOnceAtStartUp) {
    const std::vector<Session> sessions = {
        {"german", "de_DE.UTF-8", u',', U'0', u"dd.MM.yy", u"AM", u"1,5 29.02.2024"},
        // Numbers from LC_NUMERIC, dates and times from LANG.
        {"persian-dates-german-numbers", "fa_IR.UTF-8", u',', U'0', u"yyyy/M/d",
         u"\u0642\u0628\u0644\u200c\u0627\u0632\u0638\u0647\u0631", u"1,5 2024/2/29"},
    };
    const char* which = std::getenv("AS400_SESSION");
    if (which == nullptr) GTEST_SKIP() << "run by ctest in a session locale";
    const Session* s = nullptr;
    for (const Session& candidate : sessions)
        if (std::string(candidate.name) == which) s = &candidate;
    ASSERT_NE(s, nullptr) << which;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    int argc = 1;
    char name[] = "regional_formats_tests";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), s->ctype);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");  // what drivers see
    EXPECT_EQ(FormatSettings.DecimalSeparator, s->decimal);
    EXPECT_EQ(FormatSettings.ZeroDigit, s->zero);
    EXPECT_EQ(Utf8(FormatSettings.ShortDateFormat), Utf8(s->shortDate));
    EXPECT_EQ(Utf8(FormatSettings.TimeAMString), Utf8(s->am));
    EXPECT_EQ(Utf8(FormatFieldValue(Def(ftFloat), 1.5) + u" " +
                   FormatFieldValue(Def(ftDate), TDate{2024, 2, 29})),
              Utf8(s->shown));
}

}  // namespace
