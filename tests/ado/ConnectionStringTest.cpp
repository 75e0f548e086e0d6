/*
 * Checks the way from typed connection fields and SQL text to what an ODBC driver receives, and
 * from the driver's texts back to field names, kinds and values. Most tests run a table of inputs
 * through one function and print the input when a row fails. The parameterized suite near the end
 * joins the steps: it composes an OLE DB string, resolves it to an ODBC one and reads that back as
 * the driver manager would. No test here opens a connection.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/ConnectionString.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/OdbcFetch.h"
#include "profiles/ConnectionProfiles.h"
#include "text/Cp950.h"

using namespace profiles;

using namespace ado::dataset;

namespace {

using ado::odbc::ConnectionProperties;
using ado::odbc::ParseConnectionString;

TEST(ConnectionStringParser, ReadsKeysAndValuesAsOleDbDefinesThem) {
    struct Case {
        std::u16string text, key, value;
    };
    // Keys match without regard to case, and a repeated key keeps its last value. Blanks around an
    // unquoted value are dropped, while those inside quotes stay. A doubled quote inside a value
    // quoted with the same mark stands for one. In a key, == stands for a literal =, so
    // Pass==word=v has the key pass=word and the value v; in Password=a=b the first single = ends
    // the key and the second belongs to the value.
    const std::vector<Case> cases = {
        {u"Provider=MSDASQL.1", u"provider", u"MSDASQL.1"},
        {u"PROVIDER = MSDASQL.1 ;", u"Provider", u"MSDASQL.1"},
        {u"Data Source=  AS400  ;User ID=u", u"data source", u"AS400"},
        {u"Data Source=  AS400  ;User ID=u", u"USER ID", u"u"},
        {u"Password=\"a;b\"", u"Password", u"a;b"},
        {u"Password=\"a\"\"b\"", u"Password", u"a\"b"},
        {u"Password='it''s'", u"Password", u"it's"},
        {u"Password='say \"hi\"'", u"Password", u"say \"hi\""},
        {u"Password=  \" padded \"  ;x=1", u"Password", u" padded "},
        {u"Password=", u"Password", u""},
        {u"Password=a=b", u"Password", u"a=b"},
        {u"Pass==word=v", u"pass=word", u"v"},
        {u";;Provider=P;;", u"Provider", u"P"},
        {u"User ID=first;user id=last", u"User ID", u"last"},
        {u"Data Source=\u4E2D\u6587", u"Data Source", u"\u4E2D\u6587"},
    };
    for (const auto& c : cases) {
        ConnectionProperties p = ParseConnectionString(c.text);
        EXPECT_TRUE(p.Has(c.key)) << text::Utf16ToUtf8(c.text);
        EXPECT_EQ(p.Get(c.key), c.value) << text::Utf16ToUtf8(c.text);
    }
}

TEST(ConnectionStringParser, RejectsMalformedStringsWithoutQuotingThem) {
    // The inputs are a key without =, an empty key, an open quote of either kind, text after a
    // closing quote, a stray word between valid parts, and a key of blanks only.
    for (const std::u16string input :
         {u"Provider", u"=x", u"Password=\"secret", u"Password='secret", u"Password=\"a\"b",
          u"Provider=P;junk;", u" = ;"}) {
        try {
            ParseConnectionString(input);
            ADD_FAILURE() << "accepted: " << text::Utf16ToUtf8(input);
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("OLE DB"), std::string::npos);
            // Two of the inputs hold this word as an unfinished password. Error messages may reach
            // a log or the screen, so the parser must not repeat its input in them.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
    // Empty text is not malformed; it gives zero properties.
    EXPECT_EQ(ParseConnectionString(u"").Size(), 0u);
}

// A closing brace inside a braced value is doubled, so the value ends only at a single one. For
// x};UID=admin;{ the result is {x}};UID=admin;{}: the }} reads as one brace, and the semicolon
// after it stays inside the value instead of starting a UID keyword.
TEST(OdbcConnectionString, ValuesAreBracedSoTheyCannotAddKeywords) {
    EXPECT_EQ(ado::odbc::BracedOdbcValue(u"plain"), u"{plain}");
    EXPECT_EQ(ado::odbc::BracedOdbcValue(u"a}b"), u"{a}}b}");
    EXPECT_EQ(ado::odbc::BracedOdbcValue(u"x};UID=admin;{"), u"{x}};UID=admin;{}");
    EXPECT_EQ(ado::odbc::BracedOdbcValue(u""), u"{}");
    EXPECT_EQ(ado::odbc::OdbcValueText(u"AS400"), u"AS400");
    EXPECT_EQ(ado::odbc::OdbcValueText(u"\u4E2D\u6587"), u"\u4E2D\u6587");
    // OdbcValueText adds braces only where the bare text could be misread: a semicolon, a brace,
    // or blanks or tabs at an end. Other text, Chinese included, passes unchanged.
    for (const std::u16string v : {u"a;UID=x", u"{a", u"a}", u" a", u"a\t"})
        EXPECT_EQ(ado::odbc::OdbcValueText(v), ado::odbc::BracedOdbcValue(v))
            << text::Utf16ToUtf8(v);
}

TEST(OdbcConnectionString, TemplatesFillSlotsAndDropEmptyCredentials) {
    struct Case {
        std::u16string templ, dataSource, user, password, expected;
    };
    // An empty user or password removes its whole keyword, but an empty data source leaves DSN= in
    // place. The password is braced even when plain. In the third row p;x} becomes {p;x}}}, where
    // the first two closing braces stand for one and the last ends the value. The semicolon within
    // DRIVER={A;B} belongs to the template's driver name and must not split it.
    const std::vector<Case> cases = {
        {u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%", u"AS400", u"u", u"p",
         u"DSN=AS400;UID=u;PWD={p}"},
        {u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%", u"AS400", u"", u"", u"DSN=AS400"},
        {u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%", u"", u"u;PWD=x", u"p;x}",
         u"DSN=;UID={u;PWD=x};PWD={p;x}}}"},
        {u"DRIVER={A;B};SYSTEM=%HOST%;NAM=0", u"10.0.0.1", u"", u"",
         u"DRIVER={A;B};SYSTEM=10.0.0.1;NAM=0"},
        {u"DSN=%DATASOURCE%", u"x};DRIVER={evil", u"", u"", u"DSN={x}};DRIVER={evil}"},
        // A value that names a slot stays text: the password never lands in another keyword.
        {u"DSN=%DATASOURCE%;UID=%USER%;PWD=%PASSWORD%", u"%USER%", u"%PASSWORD%", u"p",
         u"DSN=%USER%;UID=%PASSWORD%;PWD={p}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::odbc::ExpandOdbcTemplate(c.templ, c.dataSource, c.user, c.password),
                  c.expected)
            << text::Utf16ToUtf8(c.templ);
}

TEST(Providers, BuiltInTableRegistrationsAndUnknownNames) {
    const std::map<std::u16string, std::u16string> none;
    auto odbc = ado::odbc::ResolveConnection(
        u"Provider=MSDASQL.1;Persist Security Info=True;Data Source=AS400;User ID=u;"
        u"Password=pw;Initial Catalog=LIB",
        u"IBMDA400.DataSource.1", none);
    // The catalog is not written into the ODBC string; the caller gets it in its own field.
    // Persist Security Info leaves no trace there either.
    EXPECT_EQ(odbc.connectionString, u"DSN=AS400;UID=u;PWD={pw}");
    EXPECT_EQ(odbc.initialCatalog, u"LIB");
    // The password must be listed as typed, without the braces it has in the connection string, so
    // that a message quoting the bare text can still be scrubbed.
    EXPECT_NE(std::find(odbc.secrets.begin(), odbc.secrets.end(), "pw"), odbc.secrets.end());

    // The provider name matches in lower case too, and the Provider key in the text wins over the
    // MSDASQL.1 passed as the default.
    auto host = ado::odbc::ResolveConnection(
        u"provider=ibmda400.datasource.1;Data Source=as400.example;User ID=u;Password=p",
        u"MSDASQL.1", none);
    EXPECT_EQ(host.connectionString,
              u"DRIVER={IBM i Access ODBC Driver};SYSTEM=as400.example;UID=u;PWD={p};NAM=0");

    // Without a Provider key the component's Provider decides.
    auto byDefault = ado::odbc::ResolveConnection(u"Data Source=h", u"IBMDA400.DataSource.1", none);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(byDefault.connectionString.rfind(u"DRIVER={IBM i Access ODBC Driver}", 0), 0u);

    // The section name is the provider and a line starting with a semicolon is a comment. Only the
    // first = on the Template line separates key from value, since the template has more of its
    // own. A registered template replaces the built-in one of the same name.
    const std::map<std::u16string, std::u16string> registered = ado::odbc::ParseProviderFile(
        "; site settings\n[IBMDA400.DataSource.1]\n"
        "Template = DRIVER={Other};SERVER=%HOST%;UID=%USER%;PWD=%PASSWORD%\n");
    auto overridden = ado::odbc::ResolveConnection(
        u"Provider=IBMDA400.DataSource.1;Data Source=h;User ID=u;Password=p", u"", registered);
    EXPECT_EQ(overridden.connectionString, u"DRIVER={Other};SERVER=h;UID=u;PWD={p}");

    // A Provider key with an empty value is not the same as a missing key: it fails although a
    // valid default is passed. The name must also match in full, so MSDASQL without its .1 is
    // unknown.
    for (const std::u16string input :
         {u"Provider=SQLOLEDB.1;Data Source=x", u"Provider=;Data Source=x",
          u"Provider=MSDASQL;Data Source=x"}) {
        try {
            ado::odbc::ResolveConnection(input, u"MSDASQL.1", none);
            ADD_FAILURE() << text::Utf16ToUtf8(input);
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "Provider cannot be found. It may not be properly installed.");
        }
    }
}

TEST(Diagnostics, ScrubRemovesEveryOccurrenceOfASecret) {
    EXPECT_EQ(ado::odbc::Scrub("pw=s3cr3t; again s3cr3t", {"s3cr3t"}), "pw=***; again ***");
    // An empty secret must be skipped, because an empty string is found at every position and
    // would fill the message with asterisks.
    EXPECT_EQ(ado::odbc::Scrub("nothing", {"", "zz"}), "nothing");
}

TEST(ParamCheckScan, ColonsQuotesAndDoubleByteCharacters) {
    struct Case {
        std::string in, out;
        int params;
    };
    // A colon followed by a name becomes one question mark and counts as a parameter; a doubled
    // colon becomes a single one and starts no name. So in a ::: b the first two colons shrink to
    // one and the third, followed by a blank, stays, giving a :: b. Text in single, double or back
    // quotes is copied untouched, and an open quote runs to the end. If the trail byte 0x60 were
    // taken for a back quote, the :a after it would be missed.
    const std::vector<Case> cases = {
        {"select * from t\r\n", "select * from t\r\n", 0},
        {"select * from t where a = :a and b=:b_2\r\n", "select * from t where a = ? and b=?\r\n",
         2},
        {"select * from :tbl", "select * from ?", 1},
        {"select 1::int", "select 1:int", 0},
        {"a ::: b", "a :: b", 0},
        {"x ::name", "x :name", 0},
        {"select ':a' from t", "select ':a' from t", 0},
        {"select \":a\" from t", "select \":a\" from t", 0},
        {"select `:a` from t", "select `:a` from t", 0},
        {"select 'it''s :a' , :b", "select 'it''s :a' , ?", 1},
        {"select '::' from t", "select '::' from t", 0},
        {"a : b", "a : b", 0},
        {"a:", "a:", 0},
        {"'unterminated :a", "'unterminated :a", 0},
        // Trail bytes 0x60 (`) and 0x5C inside double-byte characters are not quotes.
        {"select * from \xA6\x60:a", "select * from \xA6\x60?", 1},
        {"select '\xA5\x5C' , :p", "select '\xA5\x5C' , ?", 1},
        {"select \xB1\x60 ':x'", "select \xB1\x60 ':x'", 0},
        // A parameter name may hold double-byte characters.
        {"select :\xA4\xA4\xA4\xE5 x", "select ? x", 1},
        // A lone lead byte at the end is kept.
        {"select \xA4", "select \xA4", 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes a row that expects 0 fail when the function does not set the count.
        int n = -1;
        EXPECT_EQ(ado::ParseSqlParameters(c.in, &n), c.out) << c.in;
        EXPECT_EQ(n, c.params) << c.in;
    }
}

TEST(QueryText, CommandTextIsTheParsedListTextAsUtf16) {
    TADOQuery q;
    // The four escaped bytes are two double-byte characters in code page 950, expected below as
    // U+4E2D and U+6587. Each added line ends in CR LF in the command text, even the last one.
    q.SQL().Add("select * from \xA4\xA4\xA4\xE5 where x = '::' and y = 1::int");
    EXPECT_EQ(q.CommandText(), u"select * from \u4E2D\u6587 where x = '::' and y = 1:int\r\n");
    EXPECT_EQ(q.ParamCount(), 0);
    q.SQL().Clear();
    q.SQL().Add("select * from t where a=:a");
    EXPECT_EQ(q.ParamCount(), 1);
    // Switching the check off affects text that was added earlier: the same line now comes back
    // with its :a, and the count drops to 0.
    q.SetParamCheck(false);
    EXPECT_EQ(q.CommandText(), u"select * from t where a=:a\r\n");
    EXPECT_EQ(q.ParamCount(), 0);
}

TEST(Decimals, FixedPointWithFourDecimals) {
    struct Case {
        const char* text;
        TBcd value;
    };
    // The value is a 64-bit integer counting ten-thousandths, so 12.50 is held as 125000. Halves
    // round away from zero: 0.00005 is half a unit and gives 1, while 0.00004 gives 0. Both keep
    // their text because the number is no longer exact, whereas 1.12340 loses only a zero and
    // keeps none. The largest value is 922337203685477.5807; one unit more sets the flag and
    // leaves the number at 0.
    const std::vector<Case> cases = {
        {"12.50", {125000, false}},
        {"-12.50", {-125000, false}},
        {"0", {0, false}},
        {".5", {5000, false}},
        {"0.00005", {1, false, "0.00005"}},
        {"-0.00005", {-1, false, "-0.00005"}},
        {"0.00004", {0, false, "0.00004"}},
        {"1.12340", {11234, false}},
        {"9999999999999.99", {99999999999999900, false}},
        {"922337203685477.5807", {INT64_MAX, false}},
        {"922337203685477.5808", {0, true, "922337203685477.5808"}},
        {"10000000000000000000000000.00", {0, true, "10000000000000000000000000.00"}},
        {"1.5E+3", {15000000, false}},
        {"1.5e-2", {150, false}},
        {"+7", {70000, false}},
        // No number at all (PostgreSQL's special values): not held, rather than taken for 0.
        // Wherever the fixed point is not the value, the database's text is kept beside it.
        {"NaN", {0, true, "NaN"}},
        {"Infinity", {0, true, "Infinity"}},
        {"-Infinity", {0, true, "-Infinity"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::odbc::ParseDecimalText(c.text, std::strlen(c.text)), c.value) << c.text;
}

// What a driver gives as text becomes a value of the kind only where it is exactly one; anything
// else stays the driver's text (SQLite's type affinity, psqlODBC's BC timestamps).
TEST(DriverText, ExactlyAValueOfTheKindOrKeptAsText) {
    struct Case {
        TFieldType kind;
        const char16_t* text;
        TValue value;  // monostate: kept as the text
    };
    // Integers must be in plain form, so 007 stays text, and one past the 64-bit maximum does too.
    // Dates need padded parts and must exist: February 29 passes for 2024 but not for 2023. A time
    // with a fraction stays text because TTime{10, 0, 0} has no place for it, while a timestamp
    // holds it in nanoseconds, .5 becoming 500000000.
    const std::vector<Case> cases = {
        {ftInteger, u"-42", int64_t{-42}},
        {ftLargeint, u"9223372036854775807", INT64_MAX},
        {ftInteger, u"1.5", {}},
        {ftInteger, u"abc", {}},
        {ftInteger, u"007", {}},
        {ftInteger, u"", {}},
        {ftLargeint, u"9223372036854775808", {}},
        {ftFloat, u"0.1", 0.1},
        {ftFloat, u"1.0e+300", 1e300},
        {ftFloat, u"x", {}},
        {ftBCD, u"12.50", TBcd{125000, false}},
        {ftBCD, u"zz", {}},
        {ftBoolean, u"1", true},
        {ftBoolean, u"2", {}},
        {ftDate, u"2024-02-29", TDate{2024, 2, 29}},
        {ftDate, u"2023-02-29", {}},
        {ftDate, u"2024-2-3", {}},
        {ftDate, u"0000-00-00", {}},
        {ftTime, u"10:00:00", TTime{10, 0, 0}},
        {ftTime, u"10:00:00.5", {}},
        {ftDateTime, u"2024-02-29 13:05:09.5", TTimeStamp{2024, 2, 29, 13, 5, 9, 500000000}},
        {ftDateTime, u"0044-03-15 10:00:00 BC", {}},
        {ftDateTime, u"2024-02-29T13:05:09", {}},
    };
    for (const auto& c : cases) {
        // A row without a value expects the input itself back as a UTF-16 string, so text that
        // does not convert is neither lost nor turned into null.
        const TValue expected = IsNullValue(c.value) ? TValue{std::u16string(c.text)} : c.value;
        EXPECT_EQ(ado::odbc::ParseDriverText(c.kind, c.text), expected)
            << text::Utf16ToUtf8(c.text);
    }
}

// Names as drivers report them: NULs counted into the length; from a driver with narrow entry
// points only, UTF-8 widened byte by byte.
TEST(FieldNames, AsTheDriverReportsThem) {
    ado::odbc::DriverTraits narrow, wide;
    narrow.narrowEntryPoints = true;
    using ado::odbc::DriverName;
    // The explicit length of 6 keeps the four NULs in the string; built from the bare literal it
    // would end before them. Characters above U+00FF cannot be widened bytes, so the narrow
    // driver's name is left alone too.
    for (const auto* t : {&narrow, &wide})
        EXPECT_EQ(DriverName(std::u16string(u"\u540D\u7A31\0\0\0\0", 6), *t), u"\u540D\u7A31");
    // E5 90 8D is the UTF-8 form of U+540D, here with each byte in its own 16-bit unit. Only the
    // narrow driver's name is joined back; from the wide driver the same units are real
    // characters.
    EXPECT_EQ(DriverName(u"\u00E5\u0090\u008D\u00E7\u00A8\u00B1", narrow), u"\u540D\u7A31");
    EXPECT_EQ(DriverName(u"\u00E5\u0090\u008D\u00E7\u00A8\u00B1", wide),
              u"\u00E5\u0090\u008D\u00E7\u00A8\u00B1");
    EXPECT_EQ(DriverName(u"caf\u00E9", narrow), u"caf\u00E9");  // no UTF-8: Latin-1 as it is
    EXPECT_EQ(DriverName(u"plain", narrow), u"plain");
}

TEST(FieldNames, UnnamedAndRepeatedColumns) {
    std::vector<TFieldDef> taken;
    // Each result goes into the list of taken names, so the calls below depend on their order.
    auto add = [&](const std::u16string& name, int ordinal) {
        TFieldDef d;
        d.Name = ado::odbc::UniqueFieldName(name, ordinal, taken);
        taken.push_back(d);
        return d.Name;
    };
    EXPECT_EQ(add(u"ID", 1), u"ID");
    EXPECT_EQ(add(u"", 2), u"COLUMN2");
    EXPECT_EQ(add(u"id", 3), u"id_1");
    // Names are compared without regard to case but keep their own spelling. ID is taken, and ID_1
    // clashes with the id_1 given to column 3, so the suffix moves on to 2.
    EXPECT_EQ(add(u"ID", 4), u"ID_2");
    EXPECT_EQ(add(u"COLUMN2", 5), u"COLUMN2_1");
    EXPECT_EQ(add(u"", 6), u"COLUMN6");
}

TEST(FieldKinds, OdbcTypesMapToKindsOrToNone) {
    struct Case {
        SQLSMALLINT type;
        bool isUnsigned;
        TFieldType kind;
    };
    // Fixed and varying lengths map to different kinds, but both long text types share ftMemo. The
    // unsigned flag turns a smallint into ftWord, as 65535 does not fit a signed 16-bit field.
    // Types without a matching kind, such as intervals, give ftUnknown.
    const std::vector<Case> cases = {
        {SQL_CHAR, false, ftFixedChar},
        {SQL_VARCHAR, false, ftString},
        {SQL_WCHAR, false, ftFixedWideChar},
        {SQL_WVARCHAR, false, ftWideString},
        {SQL_LONGVARCHAR, false, ftMemo},
        {SQL_WLONGVARCHAR, false, ftMemo},
        {SQL_SMALLINT, false, ftSmallint},
        {SQL_SMALLINT, true, ftWord},
        {SQL_INTEGER, false, ftInteger},
        {SQL_BIGINT, false, ftLargeint},
        {SQL_DOUBLE, false, ftFloat},
        {SQL_NUMERIC, false, ftBCD},
        {SQL_DECIMAL, false, ftBCD},
        {SQL_TYPE_DATE, false, ftDate},
        {SQL_TYPE_TIME, false, ftTime},
        {SQL_TYPE_TIMESTAMP, false, ftDateTime},
        {SQL_BIT, false, ftBoolean},
        {SQL_BINARY, false, ftBytes},
        {SQL_VARBINARY, false, ftVarBytes},
        {SQL_LONGVARBINARY, false, ftBlob},
        {SQL_GUID, false, ftGuid},
        {SQL_INTERVAL_DAY, false, ftUnknown},
        {SQL_UNKNOWN_TYPE, false, ftUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::odbc::FieldKindOf(c.type, c.isUnsigned), c.kind) << c.type;
}

}  // namespace

namespace {

// The fields of one test as typed, through the profile, to what the driver manager reads.
struct RoadCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // hold only letters and digits.
    const char* name;
    bool host;  // the host test's profile, else the ODBC one
    std::u16string dataSource, user, password;
    ado::odbc::OdbcAttributes read;  // empty: refused before any driver is asked
};

// GoogleTest finds this overload through the namespace of RoadCase and prints the name instead of
// the object's raw bytes.
void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class FieldsToDriverManager : public ::testing::TestWithParam<RoadCase> {};

TEST_P(FieldsToDriverManager, ReadsTheValuesAsTypedOrRefuses) {
    const RoadCase& c = GetParam();
    // The composers take 8-bit text, so the fields go to the ANSI code page here and back to
    // UTF-16 before resolving. Characters in the table must survive both conversions.
    const std::string ds = WideToAnsi(c.dataSource), user = WideToAnsi(c.user),
                      pw = WideToAnsi(c.password);
    const std::u16string oledb = AnsiToWide(c.host ? ComposeIbmda400ConnectionText(ds, user, pw)
                                                   : ComposeOdbcConnectionText(ds, user, pw, ""));
    const std::map<std::u16string, std::u16string> none;
    // With nothing to read, the resolver itself has to throw, and there is no request left to
    // compare.
    if (c.read.empty()) {
        EXPECT_THROW(ado::odbc::ResolveConnection(oledb, u"MSDASQL.1", none), EDatabaseError);
        return;
    }
    const ado::odbc::OdbcConnectRequest request =
        ado::odbc::ResolveConnection(oledb, u"MSDASQL.1", none);
    // The attributes in the request and those read back from its string must both equal the typed
    // values. Checking only one would let the two drift apart.
    EXPECT_EQ(request.attributes, c.read);
    EXPECT_EQ(ado::odbc::DriverManagerAttributes(text::Utf16ToUtf8(request.connectionString)),
              c.read);
}

// Written without the braces of the template, since reading the string back removes them.
const std::string kHostDriver = "IBM i Access ODBC Driver";

// A password of =pw needs quoting, because an unquoted Password==pw would read the == as part of
// the key. The CJK row uses characters whose low bytes are separators: U+4E3B ends in 3B, a
// semicolon, U+673D in 3D, an equals sign, and U+597D in 7D, a closing brace. Code that narrowed
// units to bytes would see a second DRIVER keyword there. Its expected text is split before DRIVER
// because D is a hex digit and would extend the escape. The NUL rows pass a length so the literal
// is not cut short.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldsToDriverManager,
    ::testing::Values(
        RoadCase{"PlainOdbc",
                 false,
                 u"AS400",
                 u"u",
                 u"pw",
                 {{"DSN", "AS400"}, {"UID", "u"}, {"PWD", "pw"}}},
        RoadCase{"PasswordLeadingEquals",
                 false,
                 u"AS400",
                 u"u",
                 u"=pw",
                 {{"DSN", "AS400"}, {"UID", "u"}, {"PWD", "=pw"}}},
        RoadCase{"PasswordTwoEquals",
                 false,
                 u"AS400",
                 u"==",
                 u"==",
                 {{"DSN", "AS400"}, {"UID", "=="}, {"PWD", "=="}}},
        RoadCase{"EqualsEverywhere",
                 true,
                 u"=h",
                 u"=u",
                 u"a=b",
                 {{"DRIVER", kHostDriver},
                  {"SYSTEM", "=h"},
                  {"UID", "=u"},
                  {"PWD", "a=b"},
                  {"NAM", "0"}}},
        RoadCase{"SemicolonsAndBraces",
                 true,
                 u"h;DRIVER=/tmp/x.so",
                 u"{u}",
                 u"p}w;",
                 {{"DRIVER", kHostDriver},
                  {"SYSTEM", "h;DRIVER=/tmp/x.so"},
                  {"UID", "{u}"},
                  {"PWD", "p}w;"},
                  {"NAM", "0"}}},
        RoadCase{"CjkUnitsEndingInSeparators",
                 true,
                 u"x\u4E3BDRIVER\u673D/tmp/x.so",
                 u"\u597D",
                 u"\u4E00\u597D\u6D3B",
                 {{"DRIVER", kHostDriver},
                  {"SYSTEM",
                   "x\xE4\xB8\xBB"
                   "DRIVER\xE6\x9C\xBD/tmp/x.so"},
                  {"UID", "\xE5\xA5\xBD"},
                  {"PWD", "\xE4\xB8\x80\xE5\xA5\xBD\xE6\xB4\xBB"},
                  {"NAM", "0"}}},
        RoadCase{"ChineseDataSource",
                 false,
                 u"\u6E2C\u8A66\u8CC7\u6599",
                 u"",
                 u"",
                 {{"DSN", "\xE6\xB8\xAC\xE8\xA9\xA6\xE8\xB3\x87\xE6\x96\x99"}}},
        RoadCase{"NulInPassword", false, u"AS400", u"u", std::u16string(u"p\0w", 3), {}},
        RoadCase{"NulInHost", true, std::u16string(u"h\0DRIVER=/tmp/x.so", 18), u"", u"", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DriverManagerAttributes, ReadsAsUnixOdbcDoes) {
    struct Case {
        std::string text;
        ado::odbc::OdbcAttributes read;
    };
    // Whichever of DSN and DRIVER comes first wins and the other is dropped, while FILEDSN stays
    // beside DRIVER. A repeated keyword takes the later value but keeps the first spelling, so
    // uid=a;UID=b gives uid with b. A part without = adds nothing, a NUL ends the text, and a
    // blank before = stays in the keyword.
    const std::vector<Case> cases = {
        {"DSN=a;UID=u", {{"DSN", "a"}, {"UID", "u"}}},
        {" ;DSN=a;;", {{"DSN", "a"}}},
        {"PWD={a;b}}c};UID==", {{"PWD", "a;b}c"}, {"UID", "="}}},
        // Nothing after a closing brace belongs to its value.
        {"PWD={a}DRIVER=x", {{"PWD", "a"}, {"DRIVER", "x"}}},
        {"DRIVER={x};DSN=y;FILEDSN=z", {{"DRIVER", "x"}, {"FILEDSN", "z"}}},
        {"DSN=y;DRIVER=x", {{"DSN", "y"}}},
        {"uid=a;UID=b;PWD=", {{"uid", "b"}, {"PWD", ""}}},
        {"A=1;junk", {{"A", "1"}}},
        {std::string("A=1\0;B=2", 8), {{"A", "1"}}},
        {"A =1", {{"A ", "1"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ado::odbc::DriverManagerAttributes(c.text), c.read) << c.text;
}

}  // namespace
