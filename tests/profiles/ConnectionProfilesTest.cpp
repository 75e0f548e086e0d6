/*
 * Pins down how typed field texts become connection strings and queries, byte for byte. The fixed
 * cases compare whole composed strings, so a change in key order, trimming or quoting fails here.
 * The round-trip tests then feed composed text to the OLE DB connection-string parser, in its wide
 * and its 8-bit form, and expect the trimmed field back with no extra key. Trimming and code page
 * conversion have tests of their own, since the round trip builds its expected values with them.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "profiles/ConnectionProfiles.h"
#include "text/OleDbConnectionString.h"

using namespace profiles;

namespace {

// Each head ends in its semicolon, so an expected tail starts directly with "Data Source=".
const std::string kOdbcHead = "Provider=MSDASQL.1;Persist Security Info=True;";
const std::string kHostHead = "Provider=IBMDA400.DataSource.1;Persist Security Info=True;";

// An empty field still writes its key and "=", so the set of keys doesn't depend on what was
// filled in.
TEST(ConnectionProfiles, StartUpDefaults) {
    const std::string odbc = ComposeOdbcConnectionText("AS400", "", "", "");
    EXPECT_EQ(odbc, kOdbcHead + "Data Source=AS400;User ID=;Password=;Initial Catalog=");
    const std::string host = ComposeIbmda400ConnectionText("", "", "");
    EXPECT_EQ(host, kHostHead + "Data Source=;User ID=;Password=");
    EXPECT_EQ(ComposeQueryText("TableName"), "select * from TableName");
    EXPECT_EQ(ComposeQueryText("Library.TableName"), "select * from Library.TableName");
}

// The name also becomes the suffix of the generated test's name, so it must be unique and hold
// only letters, digits and underscores.
struct OdbcCase {
    const char* name;
    std::string dataSource, user, password, catalog;
    std::string expectedTail;  // after the fixed first piece
};

// GoogleTest finds this through the argument's namespace; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const OdbcCase& c, std::ostream* os) { *os << c.name; }

class OdbcProfile : public ::testing::TestWithParam<OdbcCase> {};

TEST_P(OdbcProfile, ComposesExactBytes) {
    const OdbcCase& c = GetParam();
    EXPECT_EQ(ComposeOdbcConnectionText(c.dataSource, c.user, c.password, c.catalog),
              kOdbcHead + c.expectedTail);
}

// A value is wrapped in double quotes, or in single quotes if it starts with a double quote and
// holds no single quote. With both kinds present, double quotes wrap it and inner ones are
// doubled: 'a"b; becomes "'a""b;". In the high-byte case the literal is split after \x7F because a
// hex escape takes in every hex digit that follows, and the A would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OdbcProfile,
    ::testing::Values(OdbcCase{"BlanksAndTabAroundValue", "  AS400\t", "", "", "",
                               "Data Source=AS400;User ID=;Password=;Initial Catalog="},
                      OdbcCase{"OnlyBlanksKeepsKey", "AS400", "   ", "", "",
                               "Data Source=AS400;User ID=;Password=;Initial Catalog="},
                      OdbcCase{"InnerBlankKept", "AS400", "two words", "", "",
                               "Data Source=AS400;User ID=two words;Password=;Initial Catalog="},
                      OdbcCase{"PasswordTrimmedInnerKept", "AS400", "u", "  p a ss  ", "",
                               "Data Source=AS400;User ID=u;Password=p a ss;Initial Catalog="},
                      OdbcCase{"CatalogLastWithoutSeparator", "DSN", "u", "p", " LIB1 ",
                               "Data Source=DSN;User ID=u;Password=p;Initial Catalog=LIB1"},
                      OdbcCase{"Byte127AndHighBytesKept",
                               "\x7F"
                               "A\x80",
                               "\xFF", "", "",
                               "Data Source=\x7F"
                               "A\x80;User ID=\xFF;Password=;Initial Catalog="},
                      // Values that would change the string are quoted, and only those.
                      OdbcCase{"SemicolonQuoted", "AS400", "", "ab;c", "",
                               "Data Source=AS400;User ID=;Password=\"ab;c\";Initial Catalog="},
                      OdbcCase{
                          "InjectedKeyQuoted", "x;Provider=Other", "", "", "",
                          "Data Source=\"x;Provider=Other\";User ID=;Password=;Initial Catalog="},
                      OdbcCase{"LeadingDoubleQuoteUsesSingle", "AS400", "", "\"pw", "",
                               "Data Source=AS400;User ID=;Password='\"pw';Initial Catalog="},
                      OdbcCase{"BothQuotesDoubled", "AS400", "", "'a\"b;", "",
                               "Data Source=AS400;User ID=;Password=\"'a\"\"b;\";Initial Catalog="},
                      OdbcCase{"InnerQuoteWithoutSemicolonUnchanged", "AS400", "o'neil", "a\"b", "",
                               "Data Source=AS400;User ID=o'neil;Password=a\"b;Initial Catalog="},
                      OdbcCase{"EqualsSignUnchanged", "AS400", "", "a=b", "",
                               "Data Source=AS400;User ID=;Password=a=b;Initial Catalog="}),
    [](const auto& p) { return std::string(p.param.name); });

// The host text has no Initial Catalog, so it ends at the password, with no closing semicolon. Its
// fields follow the same trimming and quoting as the ODBC ones.
TEST(ConnectionProfiles, HostProfileKeysAndQuoting) {
    EXPECT_EQ(ComposeIbmda400ConnectionText(" 10.0.0.1 ", "QSECOFR", " secret "),
              kHostHead + "Data Source=10.0.0.1;User ID=QSECOFR;Password=secret");
    EXPECT_EQ(ComposeIbmda400ConnectionText("h", "u", "a;b"),
              kHostHead + "Data Source=h;User ID=u;Password=\"a;b\"");
}

TEST(TrimFieldText, RemovesEveryControlByteAndBlankAtBothEnds) {
    for (int b = 0; b <= 32; ++b) {
        // The count constructor is needed for byte 0, which would end a C string and leave c
        // empty.
        const std::string c(1, static_cast<char>(b));
        // One byte in front and two behind show that trimming repeats instead of removing a single
        // byte. At byte 32 the blank inside "x y" must survive as well.
        EXPECT_EQ(TrimFieldText(c + "x y" + c + c), "x y") << "byte " << b;
        EXPECT_EQ(TrimFieldText(c), "") << "byte " << b;
    }
    EXPECT_EQ(TrimFieldText(""), "");
    EXPECT_EQ(TrimFieldText("\x7F"), "\x7F");
    // Where char is signed these bytes are negative, so a plain signed comparison with the blank
    // would wrongly trim them.
    EXPECT_EQ(TrimFieldText(" \x80\xFF "), "\x80\xFF");
    // A double-byte character whose trail byte is 0x40 ("@") or above stays whole.
    EXPECT_EQ(TrimFieldText(" \xA4\x40 "), "\xA4\x40");
}

// The table name is appended exactly as given: " T " yields two blanks after "from", and an empty
// name leaves the statement ending in a blank.
TEST(ComposeQueryText, NeverTrims) {
    EXPECT_EQ(ComposeQueryText(" T "), "select * from  T ");
    EXPECT_EQ(ComposeQueryText(""), "select * from ");
    EXPECT_EQ(ComposeQueryText("a\r\nb"), "select * from a\r\nb");
}

TEST(AnsiToWide, ChineseCaptionsRoundTrip) {
    // "無法開啟資料庫": 14 bytes of code page 950.
    const std::string big5 = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2\xB8\xEA\xAE\xC6\xAE\x77";
    // Trail bytes can fall in the ASCII range, so bytes must be decoded in pairs: B6 7D is one
    // character, though 7D alone is "}".
    EXPECT_EQ(AnsiToWide(big5), u"\u7121\u6CD5\u958B\u555F\u8CC7\u6599\u5EAB");
    EXPECT_EQ(WideToAnsi(u"\u7121\u6CD5\u958B\u555F\u8CC7\u6599\u5EAB"), big5);
    // Carried byte for byte into the connection text.
    const std::string text = ComposeOdbcConnectionText("\xA4\xA4\xA4\xE5", "", "", "");
    EXPECT_NE(text.find("Data Source=\xA4\xA4\xA4\xE5;"), std::string::npos);
    EXPECT_EQ(AnsiToWide(text),
              u"Provider=MSDASQL.1;Persist Security Info=True;Data Source="
              u"\u4E2D\u6587;User ID=;Password=;Initial Catalog=");
    EXPECT_EQ(AnsiToWide(""), u"");
}

}  // namespace

// Texts as typed into a field, each of which the connection-string parser would misread unless
// quoted, or which try to add a key of their own.
const std::u16string kHostileFieldTexts[] = {
    u";",
    u"a;b",
    u"x;Provider=Other",
    u"\"pw",
    u"'pw",
    u"\"a'b;",
    u"'",
    u"\"",
    u"=pw",
    u"==",
    u"=",
    u"= spaced =",
    u"a=b",
    u"Data Source=evil",
    u"  \t\"quoted\" ",
    u"x\";y",
    std::u16string(u"p\0w", 3),
    std::u16string(u"\0", 1),
    u"\u4E3B",                        // its UTF-16 unit ends in ';'
    u"x\u4E3BDRIVER\u673D/tmp/x.so",  // ... in ';' and '='
    u"\u597D}{\u4E00",                // '}', then NUL as the low byte
    u"\u6E2C\u8A66\u8CC7\u6599",
};

TEST(ConnectionTextRoundTrip, EveryFieldReadsBackTrimmedWithNoKeyAdded) {
    for (const std::u16string& typed : kHostileFieldTexts) {
        const std::string field = WideToAnsi(typed);
        // The expected value goes through the code page too, so the check measures composing and
        // parsing, not what the conversion does to a character.
        const std::u16string meant = AnsiToWide(TrimFieldText(field));
        // Slots 0 to 3 are the four ODBC fields; slots 4 to 6 are the host text's data source,
        // user and password.
        for (int slot = 0; slot < 7; ++slot) {
            std::string f[4] = {"AS400", "user", "pw", "LIB"};
            std::string text;
            std::vector<std::u16string> keys;
            if (slot < 4) {
                f[slot] = field;
                text = ComposeOdbcConnectionText(f[0], f[1], f[2], f[3]);
                keys = {u"Provider", u"Persist Security Info", u"Data Source", u"User ID",
                        u"Password", u"Initial Catalog"};
            } else {
                f[slot - 4] = field;
                text = ComposeIbmda400ConnectionText(f[0], f[1], f[2]);
                keys = {u"Provider", u"Persist Security Info", u"Data Source", u"User ID",
                        u"Password"};
            }
            const auto parsed = text::ParseOleDbConnectionString(AnsiToWide(text));
            const std::string what = text::Utf16ToUtf8(typed) + " in field " + std::to_string(slot);
            ASSERT_FALSE(parsed.errorAt) << what;
            // An added key shows up as a larger count. This has to be an ASSERT, because the lines
            // below index pairs and would run past the end of a shorter list.
            ASSERT_EQ(parsed.pairs.size(), keys.size()) << what;
            for (size_t k = 0; k < keys.size(); ++k)
                EXPECT_EQ(parsed.pairs[k].key, keys[k]) << what;
            // Two fixed pairs come before the fields, hence the 2. Slot 5, the host user, gives 2
            // + 5 % 4 = 3, which is User ID.
            EXPECT_EQ(parsed.pairs[2 + slot % 4].value, meant) << what;
            // The 8-bit text reads the same: the grammar never looks inside a Big5 character.
            const auto narrow = text::ParseOleDbConnectionString(text);
            ASSERT_EQ(narrow.pairs.size(), keys.size()) << what;
            EXPECT_EQ(narrow.pairs[2 + slot % 4].value, TrimFieldText(field)) << what;
        }
    }
}

TEST(ConnectionTextRoundTrip, QuotesOnlyWhatTheParserWouldMisread) {
    struct Case {
        std::string value, written;
    };
    // An equals sign matters only at the start: "=pw" is quoted, "a=b" is not. The strings with a
    // NUL carry explicit lengths, 3 bytes bare and 5 with the quotes, since otherwise they would
    // stop at the NUL.
    const std::vector<Case> cases = {
        {"=pw", "\"=pw\""},
        {"==", "\"==\""},
        {"a=b", "a=b"},
        {std::string("p\0w", 3), std::string("\"p\0w\"", 5)},
        {"\"=", "'\"='"},
        {"\xA6\x5D\xA4\x40", "\xA6\x5D\xA4\x40"},  // Big5 with trail bytes ']' and '@'
    };
    for (const auto& c : cases) EXPECT_EQ(text::OleDbValueText(c.value), c.written) << c.value;
}
