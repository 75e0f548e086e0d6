#pragma once

// A query on one of the real test databases (scripts/testdb.sh) whose row changes are written
// through it and read back through a second connection.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ado/components/ADOQuery.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/OdbcRowWriter.h"
#include "tests/support/DbTestEnv.h"
#include "text/Ascii.h"
#include "text/Cp950.h"

namespace editingdb {

using ado::odbc::kRowNotLocatedForDeleteMessage;
using ado::odbc::kRowNotLocatedMessage;
using dbtest::Backend;

using Rows = std::vector<std::string>;

class Editing : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        b = GetParam();
        SKIP_UNLESS_AVAILABLE(b);
        Connect(connection);
        query.SetConnection(&connection);
        query.SetWriteTrace(
            [this](const std::u16string& sql) { statements.push_back(text::Utf16ToUtf8(sql)); });
    }

    // A connection to the backend, without a login prompt.
    void Connect(TADOConnection& c) const {
        c.SetLoginPrompt(false);
        c.SetConnectionString(AnsiToWide(b.OdbcText()));
        c.Open();
    }

    // A table of this test and backend, made anew.
    std::string Table(const std::string& base) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            text::LowerAscii(base + "_" + info->test_suite_name() + "_" + info->name());
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        // Short enough for every database's identifier limit.
        if (name.size() > 50)
            name =
                name.substr(0, 30) + "_" + std::to_string(std::hash<std::string>{}(name) % 100000);
        dbtest::Exec(connection, "drop table if exists " + name);
        return name;
    }
    void Exec(const std::string& sql) { dbtest::Exec(connection, sql); }

    void Open(const std::string& sql) {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }
    TField& F(const char16_t* name) {
        TField* f = query.FindField(name);
        if (f == nullptr) throw std::runtime_error("no field " + text::Utf16ToUtf8(name));
        return *f;
    }

    // Rows as another client sees them: values joined by "|", NULL for null.
    std::vector<std::string> Read(const std::string& sql) {
        TADOConnection c;
        Connect(c);
        TADOQuery q;
        q.SetConnection(&c);
        q.SQL().Add(sql);
        q.Open();
        std::vector<std::string> rows;
        for (int r = 1; r <= q.RecordCount(); ++r) {
            q.SetRecNo(r);
            std::string row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const TField& f = q.Fields(i);
                row += (i ? "|" : "") +
                       (f.IsNull() ? std::string("NULL") : text::Utf16ToUtf8(f.Text()));
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Another client's statement, on its own connection.
    void OtherClient(const std::string& sql) {
        TADOConnection c;
        Connect(c);
        dbtest::Exec(c, sql);
    }
    // A name typed unquoted, quoted as the database stores it.
    std::string Q(const std::string& name) const { return b.Q(b.Stored(name)); }
    // Where a table's first write is refused a transaction: one statement before the others.
    size_t FirstStatement() const { return b.refusesFirstLock ? 1 : 0; }
    // The table as statements name it: with its library where it has one.
    std::string Qualified(const std::string& table) const {
        return (b.library.empty() ? "" : Q(b.library) + ".") + Q(table);
    }
    // Another client's statement, run when the next query's writer sends a statement that
    // starts with `when`; meanwhile holds what it met: its failure, or "went through".
    void TryMeanwhile(const std::string& when, const std::string& sql) {
        query.SetWriteTrace([this, when, sql](const std::u16string& s) {
            const std::string text = text::Utf16ToUtf8(s);
            statements.push_back(text);
            if (text.rfind(when, 0) != 0) return;
            meanwhile = Failure([&] { dbtest::ExecImpatiently(b, sql); });
            if (meanwhile.empty()) meanwhile = "went through";
        });
    }
    // A table of two equal rows and a third, made anew; engine: what follows the column list.
    std::string RepeatedRows(const std::string& base, const std::string& engine = "") {
        const std::string t = Table(base);
        Exec("create table " + t + " (name varchar(10), qty integer)" + engine);
        Exec("insert into " + t + " values ('a', 1), ('a', 1), ('b', 2)");
        Open("select * from " + t + " order by name");
        return t;
    }
    // On the first of the equal rows, a change and a delete are both refused and the table is
    // left as it was.
    void ExpectEqualRowRefused(const std::string& t) {
        query.Edit();
        F(u"qty").SetText(u"9");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
        EXPECT_EQ(query.State(), dsEdit);
        query.Cancel();
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedForDeleteMessage);
        EXPECT_EQ(query.RecordCount(), 3);
        EXPECT_EQ(Read("select * from " + t + " order by name, qty"), (Rows{"a|1", "a|1", "b|2"}));
    }
    // The row told apart from the others, changed alone.
    void ChangeTheLastRow() {
        query.Last();
        query.Edit();
        F(u"qty").SetText(u"3");
        query.Post();
    }

    std::string Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EDatabaseError& e) {
            return e.what();
        }
        return "";
    }

    Backend b;
    TADOConnection connection;
    TADOQuery query;
    std::vector<std::string> statements;
    std::string meanwhile;  // what TryMeanwhile's statement met
};

}  // namespace editingdb
