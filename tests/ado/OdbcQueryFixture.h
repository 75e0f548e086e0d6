#pragma once

// A connection and a query on one of the real test databases (scripts/testdb.sh), with the
// application that records what the tests show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "tests/support/DbTestEnv.h"
#include "tests/support/RecordingApplication.h"
#include "ui/TestSequence.h"

namespace odbcquery {

using dbtest::Backend;

// The host test's connection text for the server that the host provider is registered for.
inline std::string HostText(const Backend& b, const std::string& user,
                            const std::string& password) {
    return profiles::ComposeIbmda400ConnectionText(b.host, user, password);
}
inline std::string HostText(const std::string& user, const std::string& password) {
    return HostText(dbtest::Postgres(), user, password);
}

class Db : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        b = GetParam();
        SKIP_UNLESS_AVAILABLE(b);
        // The host test reaches this backend's own server where its driver is registered for it.
        if (b.HasHost()) host.emplace(b);
        query.SetConnection(&connection);
        connection.SetLoginPrompt(false);
    }
    bool HasHost() const { return b.HasHost(); }

    // Opens a set-up connection of its own for creating tables.
    void Setup(const std::vector<std::string>& statements) { dbtest::ExecAll(b, statements); }
    std::string T(const std::string& base) const { return base + "_" + b.name; }
    std::string TextLiteral(const std::u16string& value) const {
        return dbtest::TextLiteral(b, value);
    }

    void Run(const std::string& connectionText, const std::string& table) {
        ui::RunTestSequence(
            connection, query, app, [&] { return connectionText; }, [&] { return table; });
    }
    void ExpectOneWarning() {
        ASSERT_EQ(app.boxes.size(), 1u);
        EXPECT_EQ(app.boxes[0].text, ui::kFailureText);
        EXPECT_EQ(app.boxes[0].caption, ui::kFailureCaption);
        EXPECT_EQ(app.boxes[0].flags, 0x30);
        app.boxes.clear();
    }
    // The error of opening the connection with text directly, for checking its state and text.
    EDatabaseError ConnectError(const std::string& text) {
        TADOConnection c;
        c.SetConnectionTimeout(10);
        c.SetConnectionString(AnsiToWide(text));
        try {
            c.Open();
        } catch (const EDatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "opened";
        return EDatabaseError("");
    }

    Backend b;
    std::optional<dbtest::HostRegistration> host;
    TADOConnection connection;
    TADOQuery query;
    RecordingApplication app;
};

}  // namespace odbcquery
