// Field texts through the whole road of a test (the field's conversion, the profile, the
// connection and its provider, unixODBC) to a recording driver registered in a private ODBC
// directory: what the driver manager reads must be what the fields said, keyword for keyword, or
// the test ends in the warning with no driver loaded.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "ado/components/ADOConnection.h"
#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/ConnectionString.h"
#include "profiles/ConnectionProfiles.h"
#include "text/Cp950.h"
#include "ui/TestSequence.h"

using namespace ui;

using namespace profiles;

namespace {

namespace fs = std::filesystem;

const std::string kDecoy = RECORDING_DECOY;

// The private ODBC directory: the recording driver under the host driver's name, the data sources
// AS400 and 測試資料 on it, and a decoy driver with a data source of its own.
class OdbcDirectory : public ::testing::Environment {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/as400-road.XXXXXX";
        dir_ = mkdtemp(pattern);
        std::ofstream(dir_ / "odbcinst.ini")
            << "[IBM i Access ODBC Driver]\nDriver=" << RECORDING_DRIVER
            << "\n\n[Decoy Driver]\nDriver=" << kDecoy << "\n";
        std::ofstream(dir_ / "odbc.ini")
            << "[AS400]\nDriver=IBM i Access ODBC Driver\n\n"
               "[\xE6\xB8\xAC\xE8\xA9\xA6\xE8\xB3\x87\xE6\x96\x99]\nDriver=IBM i Access ODBC "
               "Driver\n\n[Decoy]\nDriver=Decoy Driver\n";
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
        setenv("AS400_RECORDING_DRIVER_LOG", Log().c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static fs::path Log() { return dir_ / "received"; }

  private:
    static fs::path dir_;
};
fs::path OdbcDirectory::dir_;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OdbcDirectory);

struct RecordingApplication {
    int warnings = 0;
    void MessageBox(const char* text, const char*, int) {
        if (std::string(text) == kFailureText) ++warnings;
    }
};

// What the recording driver received: which library, through which entry point, and the
// string's bytes.
struct Received {
    std::string library, entry, text;
};

std::optional<Received> ReadReceived() {
    std::ifstream in(OdbcDirectory::Log(), std::ios::binary);
    if (!in) return std::nullopt;
    Received r;
    std::getline(in, r.library);
    std::getline(in, r.entry);
    std::ostringstream rest;
    rest << in.rdbuf();
    r.text = rest.str();
    return r;
}

struct RoadCase {
    const char* name;
    bool host;  // Button2's fields (host, user, password), else Button1's
    std::u16string field1, field2, field3;
    ado::odbc::OdbcAttributes read;  // what the recording driver must have been handed
    // Through which entry point: the wide one where the driver manager reads the same keywords
    // from its low bytes, so that the driver is handed the characters themselves.
    const char* entry = "A";
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class DriverRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(DriverRoad, TheDriverManagerReadsWhatTheFieldsSaidOrNothingIsLoaded) {
    const RoadCase& c = GetParam();
    fs::remove(OdbcDirectory::Log());
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetProvider(u"IBMDA400.DataSource.1");
    TADOQuery query;
    query.SetConnection(&connection);
    RecordingApplication application;
    // Read as the edit fields give their text: converted to code page 950.
    const std::string a = WideToAnsi(c.field1), b = WideToAnsi(c.field2), p = WideToAnsi(c.field3);
    RunTestSequence(
        connection, query, application,
        [&] {
            return c.host ? ComposeIbmda400ConnectionText(a, b, p)
                          : ComposeOdbcConnectionText(a, b, p, "");
        },
        [] { return std::string("T"); });

    EXPECT_EQ(application.warnings, 1);
    EXPECT_FALSE(connection.Connected());
    const std::optional<Received> received = ReadReceived();
    if (c.read.empty()) {
        EXPECT_FALSE(received) << "loaded " << received->library << ": " << received->text;
        return;
    }
    ASSERT_TRUE(received) << "no driver was handed the string";
    EXPECT_EQ(received->library, "recording");
    EXPECT_EQ(received->entry, c.entry);
    std::string text = received->text;
    if (received->entry == "W") {
        std::u16string units(text.size() / 2, u'\0');
        std::memcpy(units.data(), text.data(), units.size() * 2);
        text = text::Utf16ToUtf8(units);
    }
    EXPECT_EQ(ado::odbc::DriverManagerAttributes(text), c.read) << text;
}

const std::string kHost = "IBM i Access ODBC Driver";
const std::u16string kDecoyWide(kDecoy.begin(), kDecoy.end());
// 測試資料, and the UTF-8 of a few characters whose UTF-16 units end in a separator.
const std::u16string kChineseName = u"\u6E2C\u8A66\u8CC7\u6599";
const std::string kChineseNameUtf8 = "\xE6\xB8\xAC\xE8\xA9\xA6\xE8\xB3\x87\xE6\x96\x99";
const std::string kZhu = "\xE4\xB8\xBB";   // U+4E3B, low byte ';'
const std::string kXiu = "\xE6\x9C\xBD";   // U+673D, low byte '='
const std::string kHao = "\xE5\xA5\xBD";   // U+597D, low byte '}'
const std::string kYi = "\xE4\xB8\x80";    // U+4E00, low byte NUL
const std::string kZhuo = "\xE6\xA1\x8C";  // U+684C, low byte '{'

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRoad,
    ::testing::Values(
        RoadCase{
            "Plain", false, u"AS400", u"u", u"pw", {{"DSN", "AS400"}, {"UID", "u"}, {"PWD", "pw"}}},
        RoadCase{"EmptyCredentialsLeftOut", false, u"AS400", u"", u"", {{"DSN", "AS400"}}},
        RoadCase{"ChineseDataSource",
                 false,
                 kChineseName,
                 u"\u4F7F\u7528\u8005",
                 u"\u5BC6",
                 {{"DSN", kChineseNameUtf8},
                  {"UID", "\xE4\xBD\xBF\xE7\x94\xA8\xE8\x80\x85"},
                  {"PWD", "\xE5\xAF\x86"}}},
        RoadCase{"ValuesBeginningWithEquals",
                 false,
                 u"AS400",
                 u"=u",
                 u"=pw",
                 {{"DSN", "AS400"}, {"UID", "=u"}, {"PWD", "=pw"}}},
        RoadCase{"OnlyEquals",
                 false,
                 u"AS400",
                 u"==",
                 u"==",
                 {{"DSN", "AS400"}, {"UID", "=="}, {"PWD", "=="}}},
        RoadCase{"CjkUnitsEndingInSeparators",
                 false,
                 u"AS400",
                 u"\u4E3BDRIVER\u673D" + kDecoyWide,
                 u"\u597D}\u684C\u4E00",
                 {{"DSN", "AS400"},
                  {"UID", kZhu + "DRIVER" + kXiu + kDecoy},
                  {"PWD", kHao + "}" + kZhuo + kYi}}},
        RoadCase{"LoginOutsideAsciiHandedWide",
                 false,
                 u"AS400",
                 u"\u4F7F\u7528\u8005",
                 u"\u5BC6\u78BC",
                 {{"DSN", "AS400"},
                  {"UID", "\xE4\xBD\xBF\xE7\x94\xA8\xE8\x80\x85"},
                  {"PWD", "\xE5\xAF\x86\xE7\xA2\xBC"}},
                 "W"},
        RoadCase{"HostPasswordWhoseLowByteIsASeparatorHandedWide",
                 true,
                 u"h",
                 u"u",
                 u"\u4E3B",
                 {{"DRIVER", kHost}, {"SYSTEM", "h"}, {"UID", "u"}, {"PWD", kZhu}, {"NAM", "0"}},
                 "W"},
        RoadCase{"DataSourceNamingAnother", false, u"AS400;DSN=Decoy", u"", u"", {}},
        RoadCase{"DataSourceWhoseLowBytesNameAnother", false, u"Decoy\u4E3B", u"", u"", {}},
        RoadCase{"NulInPassword", false, u"AS400", u"u", std::u16string(u"p\0w", 3), {}},
        RoadCase{"HostLoadingAnotherDriver",
                 true,
                 u"x\u4E3BDRIVER\u673D" + kDecoyWide,
                 u"u",
                 u"pw",
                 {{"DRIVER", kHost},
                  {"SYSTEM", "x" + kZhu + "DRIVER" + kXiu + kDecoy},
                  {"UID", "u"},
                  {"PWD", "pw"},
                  {"NAM", "0"}}},
        RoadCase{"HostWithSeparatorsAndBraces",
                 true,
                 u"h;DRIVER=" + kDecoyWide,
                 u"{u}",
                 u"p}w;NAM=1",
                 {{"DRIVER", kHost},
                  {"SYSTEM", "h;DRIVER=" + kDecoy},
                  {"UID", "{u}"},
                  {"PWD", "p}w;NAM=1"},
                  {"NAM", "0"}}},
        RoadCase{"HostBeginningWithEquals",
                 true,
                 u"=h",
                 u"=u",
                 u"==",
                 {{"DRIVER", kHost}, {"SYSTEM", "=h"}, {"UID", "=u"}, {"PWD", "=="}, {"NAM", "0"}}},
        RoadCase{"NulInHost", true, std::u16string(u"h\0;DRIVER=x", 11), u"u", u"pw", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DriverRoad, EachDiagnosticOnceInTheErrorText) {
    TADOConnection connection;
    connection.SetConnectionString(u"Provider=MSDASQL.1;Data Source=AS400;User ID=u;Password=pw");
    try {
        connection.SetConnected(true);
        FAIL() << "the recording driver connected";
    } catch (const EDatabaseError& e) {
        const std::string what = e.what();
        const std::string record = "[28000] recorded, not connected";
        ASSERT_NE(what.find(record), std::string::npos) << what;
        EXPECT_EQ(what.find(record, what.find(record) + 1), std::string::npos) << what;
        EXPECT_EQ(e.SqlState(), "28000");
    }
}

}  // namespace
