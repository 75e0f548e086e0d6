// Row changes written through a query to the real test databases (scripts/testdb.sh), read back
// through a second connection.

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

namespace {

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
    // An identifier quoted as the driver quotes it: backticks on MariaDB.
    std::string Q(const std::string& name) const {
        const std::string q = b.IsMariaDb() ? "`" : "\"";
        return q + name + q;
    }
    // The table as statements name it: with its schema on PostgreSQL, its database on MariaDB.
    std::string Qualified(const std::string& table) const {
        if (b.IsPostgres()) return Q("public") + "." + Q(table);
        if (b.IsMariaDb()) return Q(dbtest::Env("AS400_TEST_MARIADB_DATABASE")) + "." + Q(table);
        return Q(table);
    }
    // The key column of a table whose key the database generates.
    std::string SerialKey() const {
        return b.IsPostgres()  ? "id serial primary key"
               : b.IsMariaDb() ? "id integer primary key auto_increment"
                               : "id integer primary key autoincrement";
    }
    // The lock of the row read before a change, where the database has one.
    std::string Lock() const { return b.IsSqlite() ? "" : " FOR UPDATE"; }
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
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedMessage);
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
};

TEST_P(Editing, ChangeAndMoveWritesTheRowLocatedByKeyAndChangedOriginals) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    Open("select * from " + t);
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    F(u"name").SetText(u"x");
    query.Next();
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|x|10", "2|b|20"}));
    // The row is read again and locked, then changed, then read back as stored.
    const std::string columns = Q("id") + ", " + Q("name") + ", " + Q("qty");
    EXPECT_EQ(
        statements,
        (Rows{"SELECT " + columns + " FROM " + Qualified(t) + " WHERE " + Q("id") + " = ?" + Lock(),
              "UPDATE " + Qualified(t) + " SET " + Q("name") + " = ? WHERE " + Q("id") +
                  " = ? AND " + Q("name") + " = ?",
              "SELECT " + columns + " FROM " + Qualified(t) + " WHERE " + Q("id") + " = ?"}));
}

TEST_P(Editing, CancelAndCloseWriteNothing) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a'), (2, 'b')");
    Open("select * from " + t);
    query.Edit();
    F(u"name").SetText(u"x");
    query.Cancel();
    query.Last();
    query.Edit();
    F(u"name").SetText(u"y");
    connection.Close();  // a test button starting: the pending change is dropped
    EXPECT_EQ(query.State(), dsInactive);
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|b"}));
    EXPECT_TRUE(statements.empty());
}

TEST_P(Editing, AppendAndInsertAddRows) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a')");
    Open("select * from " + t);
    query.Append();
    F(u"id").SetText(u"3");
    F(u"name").SetText(u"c");
    query.Post();
    EXPECT_EQ(query.RecNo(), 2);
    query.First();
    query.Insert();
    F(u"id").SetText(u"2");
    query.Post();
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "2");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|NULL", "3|c"}));
    EXPECT_EQ(statements[0], "INSERT INTO " + Qualified(t) + " (" + Q("id") + ", " + Q("name") +
                                 ") VALUES (?, ?)" +
                                 (b.IsSqlite() ? "" : " RETURNING " + Q("id") + ", " + Q("name")));
    if (b.IsSqlite()) {
        EXPECT_EQ(statements[1], "SELECT \"id\", \"name\" FROM " + Qualified(t) +
                                     " WHERE rowid = last_insert_rowid()");
    }
}

TEST_P(Editing, TypingIntoAnEmptyTableStartsANewRow) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Open("select * from " + t);
    query.Edit();
    EXPECT_EQ(query.State(), dsInsert);
    F(u"id").SetText(u"1");
    query.Post();
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|NULL"}));
}

TEST_P(Editing, PostShowsDefaultsAndGeneratedValues) {
    const std::string t = Table("t");
    Exec("create table " + t + " (" + SerialKey() +
         ", name varchar(10) default 'dflt', qty integer, "
         "twice integer generated always as (qty * 2) stored)");
    Exec("insert into " + t + " (name, qty) values ('a', 1)");
    Open("select * from " + t);
    EXPECT_FALSE(F(u"id").CanModify());  // auto-increment
    query.Append();
    F(u"qty").SetText(u"5");
    query.Post();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "2");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), "dflt");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"twice").Text()), "10");
    query.First();
    query.Edit();
    F(u"qty").SetText(u"7");
    query.Post();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"twice").Text()), "14");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|7|14", "2|dflt|5|10"}));
    for (const auto& s : statements) EXPECT_EQ(s.find(Q("twice") + " ="), std::string::npos) << s;
}

TEST_P(Editing, DeleteRemovesTheRowAndTheNextBecomesCurrent) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a'), (2, 'b'), (3, 'c')");
    Open("select * from " + t + " order by id");
    query.Next();
    query.Delete();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "3");
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "3|c"}));
}

TEST_P(Editing, ARowChangedByAnotherClientIsNotOverwrittenNorDeleted) {
    const std::string t = Table("t");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    Open("select * from " + t + " order by id");
    OtherClient("update " + t + " set name = 'other' where id = 1");
    query.Edit();
    F(u"name").SetText(u"mine");
    EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), "mine");
    query.Cancel();

    OtherClient("update " + t + " set qty = 21 where id = 2");
    query.Next();
    EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedMessage);
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|other|10", "2|b|21"}));
}

TEST_P(Editing, KeylessTableWithRepeatedRowsChangesExactlyOneOrNothing) {
    const std::string t = RepeatedRows("k");
    ExpectEqualRowRefused(t);
    // Both were refused on reading the rows, before any change was sent: the one-row rule holds
    // where a rollback would undo nothing.
    const std::string located = "SELECT " + Q("name") + ", " + Q("qty") + " FROM " + Qualified(t) +
                                " WHERE " + Q("name") + " = ? AND " + Q("qty") + " = ?" + Lock();
    EXPECT_EQ(statements, (Rows{located, located}));
    // Rolled back, not left open: another client can change those rows at once.
    OtherClient("update " + t + " set qty = qty where name = 'a'");

    ChangeTheLastRow();
    EXPECT_EQ(Read("select * from " + t + " order by name, qty"), (Rows{"a|1", "a|1", "b|3"}));
    EXPECT_EQ(statements.back(), "UPDATE " + Qualified(t) + " SET " + Q("qty") + " = ? WHERE " +
                                     Q("name") + " = ? AND " + Q("qty") + " = ?");
}

// A decimal key beyond the snapshot's fixed-point range is held only as "overflow": it must not
// be written as some other number and so locate, change or delete another row.
TEST_P(Editing, AKeyHeldInexactlyNeverLocatesAnotherRow) {
    const std::string t = Table("o");
    Exec("create table " + t + " (id numeric(18,0) primary key, name varchar(10))");
    Exec("insert into " + t + " values (0, 'a'), (1000000000000000, 'a')");
    Open("select * from " + t + " order by id");
    query.Last();
    query.Edit();
    F(u"name").SetText(u"b");
    const std::string failure = Failure([&] { query.Post(); });
    if (!failure.empty()) {
        EXPECT_EQ(failure, kRowNotLocatedMessage);
        query.Cancel();
    }
    EXPECT_EQ(Read("select name from " + t + " where id = 0"), (Rows{"a"}));
    EXPECT_EQ(Read("select count(*) from " + t + " where name = 'b'"),
              (Rows{failure.empty() ? "1" : "0"}));
    // Still the row it was: a later change or delete is not aimed at the other row either.
    EXPECT_EQ(text::Utf16ToUtf8(F(u"name").Text()), failure.empty() ? "b" : "a");
    Failure([&] { query.Delete(); });
    EXPECT_EQ(Read("select name from " + t + " where id = 0"), (Rows{"a"}));
}

// A value that the snapshot holds only approximately (a decimal that is no number, a time with
// fractions of a second) must not locate a row that holds the approximation.
TEST_P(Editing, AValueHeldApproximatelyNeverLocatesAnotherRow) {
    struct Case {
        const char* type;
        const char* odd;    // as the database holds it
        const char* plain;  // what the snapshot would make of it
    };
    // MariaDB has no decimal NaN; its decimals keep more places than the fixed point.
    const std::vector<Case> cases =
        b.IsMariaDb() ? std::vector<Case>{{"decimal(20,10)", "0.00001", "0"},
                                          {"time(1)", "'10:00:00.5'", "'10:00:00'"}}
                      : std::vector<Case>{{"numeric(10,2)", "'NaN'", "0"},
                                          {"time", "'10:00:00.5'", "'10:00:00'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string t = Table("n");
        Exec("create table " + t + " (v " + c.type + ", name varchar(10))");
        Exec("insert into " + t + " values (" + c.odd + ", 'a'), (" + c.plain + ", 'a')");
        Open("select * from " + t + " where v <> " + c.plain);
        ASSERT_EQ(query.RecordCount(), 1);
        query.Edit();
        F(u"name").SetText(u"b");
        const std::string failure = Failure([&] { query.Post(); });
        EXPECT_TRUE(failure.empty() || failure == kRowNotLocatedMessage) << failure;
        EXPECT_EQ(Read("select name from " + t + " where v = " + c.plain), (Rows{"a"}));
        query.Close();
    }
}

// Without a key the row is not read back after a post: what it shows must be what was stored,
// or its next change would not find it.
TEST_P(Editing, DecimalsTypedWithMorePlacesShowWhatTheColumnStores) {
    const std::string t = Table("d");
    Exec("create table " + t + " (name varchar(10), n numeric(10,2))");
    Exec("insert into " + t + " values ('a', 1)");
    Open("select * from " + t);
    query.Edit();
    F(u"n").SetText(u"-1.2351");
    query.Post();
    const Rows stored = Read("select n from " + t);
    EXPECT_EQ(stored, (Rows{text::Utf16ToUtf8(F(u"n").Text())}));
    EXPECT_EQ(stored, (Rows{b.IsSqlite() ? "-1.2351" : "-1.24"}));
    query.Edit();
    F(u"name").SetText(u"b");
    query.Post();
    EXPECT_EQ(Read("select name from " + t), (Rows{"b"}));
}

// A look-up of the generated key that fails must not take the inserted row with it: where the
// driver rolls back the whole transaction on any error, the commit would undo the row in silence.
TEST_P(Editing, AFailingKeyLookUpNeverUndoesTheInsert) {
    const std::string t = Table("g");
    if (b.IsPostgres()) {
        const std::string dsn = dbtest::Env("AS400_TEST_PG_TXROLLBACK_DSN");
        if (dsn.empty()) GTEST_SKIP() << "no data source that rolls back on errors";
        Exec("create table " + t + " (id serial primary key, name varchar(10))");
        // nextval needs UPDATE on the sequence, currval SELECT or USAGE.
        Exec("revoke all on sequence " + t + "_id_seq from current_user");
        Exec("grant update on sequence " + t + "_id_seq to current_user");
        connection.Close();
        connection.SetConnectionString(
            AnsiToWide(ComposeOdbcConnectionText(dsn, b.user, b.password, "")));
        connection.Open();
    } else {
        Exec("create table " + t + " (" + SerialKey() + ", name varchar(10))");
    }
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"new");
    const std::string failure = Failure([&] { query.Post(); });
    EXPECT_EQ(Read("select name from " + t), failure.empty() ? Rows{"new"} : Rows{}) << failure;
}

TEST_P(Editing, ARefusedConstraintKeepsTheRowInEditingWithTheProviderMessage) {
    const std::string t = Table("c");
    Exec("create table " + t +
         " (id integer primary key, qty integer not null check (qty > 0), code varchar(5) unique)");
    Exec("insert into " + t + " values (1, 1, 'x'), (2, 2, 'y')");
    Open("select * from " + t + " order by id");
    struct Case {
        const char16_t* field;
        const char16_t* text;
        const char* word;  // in the database's own message
    };
    const bool m = b.IsMariaDb();
    for (const Case& c :
         {Case{u"qty", u"", "null"}, Case{u"qty", u"-1", m ? "constraint" : "check"},
          Case{u"code", u"y", m ? "duplicate" : "unique"}}) {
        query.Edit();
        F(c.field).SetText(c.text);
        const std::string message = Failure([&] { query.Post(); });
        EXPECT_NE(text::LowerAscii(message).find(c.word), std::string::npos) << message;
        EXPECT_EQ(query.State(), dsEdit);
        EXPECT_TRUE(query.Modified());
        query.Cancel();
    }
    // The connection is fine afterwards: a valid change goes through.
    query.Edit();
    F(u"qty").SetText(u"5");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|5|x", "2|2|y"}));
}

TEST_P(Editing, ConversionAndSizeLimits) {
    const std::string t = Table("s");
    Exec("create table " + t + " (id integer primary key, n smallint, name varchar(5))");
    Exec("insert into " + t + " values (1, 1, 'a')");
    Open("select * from " + t);
    ASSERT_EQ(F(u"n").DataType(), ftSmallint);
    ASSERT_EQ(F(u"name").Size(), 5);
    query.Edit();
    EXPECT_EQ(Failure([&] { F(u"n").SetText(u"32768"); }),
              "'32768' is not a valid value for field 'n'. The allowed range is -32768 to 32767");
    EXPECT_EQ(Failure([&] { F(u"n").SetText(u"abc"); }),
              "'abc' is not a valid integer value for field 'n'");
    F(u"n").SetText(u"-32768");
    F(u"name").SetText(u"abcdefgh");
    query.Post();
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|-32768|abcde"}));
}

TEST_P(Editing, ValuesOfEveryKindLocateAndWriteTheRow) {
    const std::string t = Table("v");
    // MariaDB's boolean is a small integer and its timestamp updates itself: bit and datetime.
    const std::string ts = b.IsMariaDb() ? "datetime" : "timestamp";
    const std::string boolean = b.IsMariaDb() ? "bit(1)" : "boolean";
    Exec("create table " + t + " (id integer primary key, price numeric(15,2), born date, at " +
         ts + ", ok " + boolean + ", name varchar(20), big bigint)");
    Exec("insert into " + t +
         " values (1, 12.50, '2024-02-29', '2024-02-29 13:05:09', true, 'a', 9007199254740993)");
    Open("select * from " + t);
    query.Edit();
    // Each changed column is compared with its original: the row is found only if every value
    // round-trips exactly.
    F(u"price").SetText(u"-0.25");
    F(u"born").SetText(u"1999-12-31");
    F(u"at").SetText(u"2000-01-01 00:00:01");
    F(u"ok").SetText(u"False");
    F(u"name").SetText(u"\u4e2d\u6587\U00020000");
    F(u"big").SetText(u"-9007199254740993");
    query.Post();
    const Rows rows = Read("select * from " + t);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0],
              "1|-0.25|1999-12-31|2000-01-01 "
              "00:00:01|False|\xe4\xb8\xad\xe6\x96\x87\xf0\xa0\x80\x80|-9007199254740993");
    // And back, now locating by the written values.
    query.Edit();
    F(u"price").SetText(u"1");
    query.Post();
}

TEST_P(Editing, ResultsThatCannotBeChanged) {
    const std::string t = Table("r");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (1, 'a')");
    query.SetLockType(ltReadOnly);
    Open("select * from " + t);
    EXPECT_FALSE(query.CanModify());
    query.SetLockType(ltOptimistic);
    const std::string u = Table("u");
    Exec("create table " + u + " (uid integer primary key, label varchar(10))");
    Exec("insert into " + u + " values (1, 'l')");
    Open("select * from " + t + ", " + u + " where id = uid");
    EXPECT_FALSE(query.CanModify());
    Open("select count(*) from " + t);
    EXPECT_FALSE(query.CanModify());
}

// Identifiers come from the driver's metadata and reach the statements quoted.
TEST_P(Editing, SchemaAndIdentifiersThatNeedQuoting) {
    const std::string t = Table("q");
    const std::string schema = b.IsPostgres() ? t + "_lib" : "";
    const std::string q = b.IsMariaDb() ? "`" : "\"";
    const std::string table = (schema.empty() ? "" : Q(schema) + ".") + Q(t + " Odd" + q + q + "T");
    if (!schema.empty()) {
        Exec("drop schema if exists " + schema + " cascade");
        Exec("create schema " + schema);
    }
    Exec("drop table if exists " + table);
    Exec("create table " + table + " (" + Q("K" + q + q + "ey") + " integer primary key, " +
         Q("Mixed Name") + " varchar(10))");
    Exec("insert into " + table + " values (1, 'a'), (2, 'b')");
    Open("select * from " + table);
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    F(u"Mixed Name").SetText(u"x");
    query.Post();
    query.Last();
    query.Delete();
    EXPECT_EQ(Read("select * from " + table), (Rows{"1|x"}));
    ASSERT_GE(statements.size(), 2u);
    const std::string named =
        b.IsMariaDb() ? Q(dbtest::Env("AS400_TEST_MARIADB_DATABASE")) + "." + table : table;
    EXPECT_EQ(statements[1], "UPDATE " + named + " SET " + Q("Mixed Name") + " = ? WHERE " +
                                 Q("K" + q + q + "ey") + " = ? AND " + Q("Mixed Name") + " = ?");
    if (!schema.empty()) Exec("drop schema " + schema + " cascade");
}

// Another client's change of the very column being changed is found, whatever its kind: the row
// is read again (locked where the database can) and compared with what was read, not only the
// kinds that "= ?" compares exactly.
TEST_P(Editing, AnotherClientsChangeIsNeverOverwrittenWhateverTheKind) {
    struct Case {
        const char* type;
        const char* before;
        const char* other;  // another client's value in row 2
    };
    for (const Case& c :
         {Case{"float8", "0.5", "99"}, Case{"real", "0.5", "0.25"},
          Case{"numeric(12,6)", "1.123456", "1.123457"}, Case{"numeric(15,2)", "12.5", "12.51"},
          Case{"varchar(10)", "'a'", "'b'"}, Case{"date", "'2024-01-02'", "'2024-01-03'"},
          Case{"time", "'10:00:00'", "'10:00:01'"}}) {
        SCOPED_TRACE(c.type);
        const std::string t = Table("l");
        Exec("create table " + t + " (id integer primary key, v " + c.type + ")");
        Exec("insert into " + t + " values (1, " + c.before + "), (2, " + c.before + ")");
        Open("select * from " + t + " order by id");
        OtherClient("update " + t + " set v = " + c.other + " where id = 2");
        const std::string exact = "select cast(v as varchar(40)) from " + t + " order by id";
        const Rows others = Read(exact);
        ASSERT_NE(others[0], others[1]);
        query.Last();
        query.Edit();
        F(u"v").SetText(u"");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
        EXPECT_EQ(Read(exact), others);
        query.Cancel();
        // Row 1, unchanged by anyone else, takes the change.
        query.First();
        query.Edit();
        F(u"v").SetText(u"");
        query.Post();
        const bool text = std::string(c.type).rfind("varchar", 0) == 0;
        EXPECT_EQ(Read(exact), (Rows{text ? "" : "NULL", others[1]}));
        query.Close();
    }
}

// Long text and binary cannot be changed in the grid, but another client's change of them still
// keeps a row from being deleted, or, without a key, from being changed.
TEST_P(Editing, LongTextAndBinaryChangedMeanwhileKeepTheRow) {
    const std::string blob = b.IsPostgres() ? "bytea" : "blob";
    const std::string bytes1 = b.IsPostgres() ? "'\\x01'::bytea" : "x'01'";
    const std::string bytes2 = b.IsPostgres() ? "'\\x02'::bytea" : "x'02'";
    for (const std::string& other : std::vector<std::string>{"m = 'changed'", "b = " + bytes2}) {
        SCOPED_TRACE(other);
        const std::string k = Table("kd");
        Exec("create table " + k + " (id integer primary key, m text, b " + blob + ")");
        Exec("insert into " + k + " values (1, 'memo', " + bytes1 + ")");
        Open("select * from " + k);
        OtherClient("update " + k + " set " + other);
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedMessage);
        EXPECT_EQ(Read("select count(*) from " + k), (Rows{"1"}));

        const std::string t = Table("kl");
        Exec("create table " + t + " (name varchar(10), m text, b " + blob + ")");
        Exec("insert into " + t + " values ('a', 'memo', " + bytes1 + ")");
        Open("select * from " + t);
        OtherClient("update " + t + " set " + other);
        query.Edit();
        F(u"name").SetText(u"x");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
        EXPECT_EQ(Read("select name from " + t), (Rows{"a"}));
        query.Close();
    }
}

// After an insert the columns left out hold what the database gave them (a default), not null:
// the new row is read back exactly, so a later change or delete finds it and not an older row
// that has null there.
TEST_P(Editing, ANewRowIsReadBackWithItsDefaults) {
    const std::string t = Table("bb");
    Exec("create table " + t + " (name varchar(10), qty integer, flag varchar(1) default 'N')");
    Exec("insert into " + t + " values ('a', 1, null)");
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"a");
    F(u"qty").SetText(u"1");
    query.Post();
    EXPECT_EQ(text::Utf16ToUtf8(F(u"flag").Text()), "N");
    query.Edit();
    F(u"qty").SetText(u"2");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by qty"), (Rows{"a|1|NULL", "a|2|N"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), (Rows{"a|1|NULL"}));
}

// SQLite keeps any value in any column, psqlODBC hands over BC dates and 'infinity' as plain
// dates: such values are shown as the database gives them where the kind cannot hold them, and
// never find a row. A row that only they tell apart from another is not changed.
TEST_P(Editing, ValuesNotHandedOverExactlyNeverFindARow) {
    const std::string t = Table("x");
    Rows shown;
    if (b.IsPostgres()) {
        Exec("create table " + t + " (v timestamp, name varchar(10))");
        Exec("insert into " + t +
             " values ('0044-03-15 10:00:00 BC', 'a'), ('0044-03-15 10:00:00', 'a'), "
             "('infinity', 'b'), ('9999-12-31 23:59:59', 'b')");
        shown = {"0044-03-15 10:00:00 BC|a", "0044-03-15 10:00:00|a", "9999-12-31 23:59:59|b",
                 "9999-12-31 23:59:59|b"};
    } else if (b.IsMariaDb()) {
        // Zero dates: MariaDB's driver gives them as null unless read as text.
        Exec("create table " + t + " (v date, name varchar(10))");
        Exec("insert into " + t +
             " values ('0000-00-00', 'a'), (null, 'a'), ('2024-00-00', 'b'), ('2024-01-01', 'b')");
        shown = {"0000-00-00|a", "|a", "2024-00-00|b", ""};
    } else {
        Exec("create table " + t + " (v integer, name varchar(10))");
        Exec("insert into " + t + " values (1.5, 'a'), (1, 'a'), ('abc', 'b'), (0, 'b')");
        shown = {"1.5|a", "1|a", "abc|b", "0|b"};
    }
    Open("select * from " + t);
    ASSERT_EQ(query.RecordCount(), 4);
    Rows seen;
    for (int r = 1; r <= 4; ++r) {
        query.SetRecNo(r);
        seen.push_back(text::Utf16ToUtf8(F(u"v").DisplayText()) + "|" +
                       text::Utf16ToUtf8(F(u"name").Text()));
    }
    if (b.IsSqlite()) {
        // Timestamps with the date format of the session: compare the SQLite texts only.
        EXPECT_EQ(seen, shown);
    } else {
        EXPECT_EQ(seen[0], shown[0]);
        if (b.IsMariaDb()) {
            EXPECT_EQ(seen[2], shown[2]);
        }
    }
    const Rows before = Read("select * from " + t + " order by name");
    for (int r : {1, 3}) {
        query.SetRecNo(r);
        query.Edit();
        F(u"name").SetText(u"z");
        EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage) << r;
        query.Cancel();
        EXPECT_EQ(Failure([&] { query.Delete(); }), kRowNotLocatedMessage) << r;
    }
    EXPECT_EQ(Read("select * from " + t + " order by name"), before);
    // With a key such a value is compared as the text it was read as: the row changes.
    const std::string k = Table("xk");
    Exec("create table " + k + " (id integer primary key, v " +
         (b.IsSqlite() ? "integer" : "date") + ")");
    Exec("insert into " + k + " values (1, " +
         (b.IsPostgres()  ? "'infinity'"
          : b.IsMariaDb() ? "'0000-00-00'"
                          : "'abc'") +
         ")");
    Open("select * from " + k);
    query.Edit();
    F(u"v").SetText(b.IsSqlite() ? u"5" : u"2024-01-02");
    query.Post();
    EXPECT_EQ(Read("select v from " + k), (Rows{b.IsSqlite() ? "5" : "2024-01-02"}));
}

// A column under another column's name (an alias in a subquery) makes the result read-only.
TEST_P(Editing, AResultWhoseColumnsMayNotBeTheirNamesIsReadOnly) {
    const std::string r = Table("r");
    Exec("create table " + r + " (id integer primary key, first varchar(10), last varchar(10))");
    Exec("insert into " + r + " values (1, 'f', 'l')");
    for (const std::string& sql :
         {"select * from (select id, first as last, last as first from " + r + ") s",
          "select id, first as last, last as first from " + r,
          "select * from " + r + " where id in (select 1)"}) {
        SCOPED_TRACE(sql);
        Open(sql);
        EXPECT_FALSE(query.CanModify());
        EXPECT_THROW(query.Edit(), EDatabaseError);
    }
    Open("select * from " + r);
    EXPECT_TRUE(query.CanModify());
    EXPECT_EQ(Read("select * from " + r), (Rows{"1|f|l"}));
}

// SQLite's INTEGER PRIMARY KEY left empty on append: the new row shows the key the database
// gave it, and can be changed and deleted at once.
TEST_P(Editing, AGeneratedIntegerKeyIsReadBack) {
    const std::string t = Table("ik");
    Exec("create table " + t + " (id integer primary key, name varchar(10))");
    Exec("insert into " + t + " values (5, 'a')");
    Open("select * from " + t);
    query.Append();
    F(u"name").SetText(u"new");
    const std::string failure = Failure([&] { query.Post(); });
    if (!b.IsSqlite()) {
        // No default for the key on PostgreSQL and MariaDB: the database refuses the null key.
        EXPECT_FALSE(failure.empty());
        return;
    }
    ASSERT_EQ(failure, "");
    EXPECT_EQ(text::Utf16ToUtf8(F(u"id").Text()), "6");
    query.Edit();
    F(u"name").SetText(u"changed");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"5|a", "6|changed"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), (Rows{"5|a"}));
}

// Column names outside ASCII come without trailing NULs, and rows of such tables are written.
TEST_P(Editing, ColumnNamesOutsideAscii) {
    const std::string t = Table("na");
    const std::u16string q = b.IsMariaDb() ? u"`" : u"\"";
    const std::u16string create = AnsiToWide("create table " + t) + u" (" + q + u"\u7DE8\u865F" +
                                  q + u" integer primary key, " + q + u"\u540D\u7A31" + q +
                                  u" varchar(10))";
    {
        ado::OdbcStatement stmt = connection.Handle()->NewStatement();
        stmt.Check(ado::ExecDirect(stmt, create), "create");
    }
    Exec("insert into " + t + " values (1, 'a')");
    Open("select * from " + t);
    ASSERT_EQ(query.FieldCount(), 2);
    EXPECT_EQ(query.Fields(0).FieldName(), u"\u7DE8\u865F");
    EXPECT_EQ(query.Fields(1).FieldName(), u"\u540D\u7A31");
    query.Edit();
    query.Fields(1).SetText(u"b");
    EXPECT_EQ(Failure([&] { query.Post(); }), "");
    EXPECT_EQ(Read("select * from " + t), (Rows{"1|b"}));
    query.Delete();
    EXPECT_EQ(Read("select * from " + t), Rows{});
}

INSTANTIATE_TEST_SUITE_P(Db, Editing, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

// What MariaDB does its own way.
class MariaDbEditing : public Editing {};

TEST_P(MariaDbEditing, AValueSetToWhatTheCellHoldsIsNoConflict) {
    const std::string t = Table("same");
    Exec("create table " + t + " (id integer primary key, name varchar(10), qty integer)");
    Exec("insert into " + t + " values (1, 'a', 10), (2, 'b', 20)");
    Open("select * from " + t + " order by id");
    query.Edit();
    F(u"name").SetText(u"a");
    F(u"qty").SetText(u"10");
    query.Post();
    EXPECT_EQ(query.State(), dsBrowse);
    // The next change of the row still finds it.
    query.Edit();
    F(u"qty").SetText(u"11");
    query.Post();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|11", "2|b|20"}));
    // A row another client changed meanwhile is still refused, also with the value it holds.
    OtherClient("update " + t + " set qty = 21 where id = 2");
    query.Next();
    query.Edit();
    F(u"qty").SetText(u"20");
    EXPECT_EQ(Failure([&] { query.Post(); }), kRowNotLocatedMessage);
    query.Cancel();
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a|11", "2|b|21"}));
}

// MyISAM has no transactions: a rollback reports success and undoes nothing. The one-row rule
// must hold before anything is written.
TEST_P(MariaDbEditing, RepeatedRowsOfATableWithoutTransactions) {
    const std::string t = RepeatedRows("myisam", " engine=MyISAM");
    ExpectEqualRowRefused(t);
    // A row told apart from the others is changed alone.
    ChangeTheLastRow();
    query.Delete();
    EXPECT_EQ(Read("select * from " + t + " order by name, qty"), (Rows{"a|1", "a|1"}));
}

// "db.table" in the table field: the write goes to that database's table, not to the table of
// the same name in the current database.
TEST_P(MariaDbEditing, ATableOfAnotherDatabaseIsWrittenThere) {
    const std::string t = Table("elsewhere");
    const std::string other = dbtest::Env("AS400_TEST_MARIADB_CATALOG");
    Exec("drop table if exists " + other + "." + t);
    for (const std::string& table : {t, other + "." + t}) {
        Exec("create table " + table + " (id integer primary key, name varchar(10))");
        Exec("insert into " + table + " values (1, 'a'), (2, 'b')");
    }
    Open("select * from " + other + "." + t + " order by id");
    query.Edit();
    F(u"name").SetText(u"x");
    query.Post();
    query.Append();
    F(u"id").SetText(u"3");
    query.Post();
    query.First();
    query.Next();
    query.Delete();
    EXPECT_EQ(Read("select * from " + other + "." + t + " order by id"), (Rows{"1|x", "3|NULL"}));
    EXPECT_EQ(Read("select * from " + t + " order by id"), (Rows{"1|a", "2|b"}));
}

TEST_P(MariaDbEditing, ItsKindsAreWrittenWithoutLoss) {
    const std::string t = Table("kinds");
    Exec("create table " + t +
         " (id integer primary key, flag tinyint(1), stamp datetime(6), txt varchar(4), "
         "choice enum('small','large'), yr year)");
    Exec("insert into " + t + " values (1, 1, '2024-02-29 13:05:09.123456', 'a', 'small', 2024)");
    Open("select * from " + t);
    // Each changed column's original takes part in finding the row: every one must be exact.
    query.Edit();
    F(u"flag").SetText(u"-128");
    F(u"stamp").SetText(u"1999-12-31 23:59:59.000001");
    F(u"txt").SetText(u"\U00020000\U0001F600xyz!");  // four characters kept, not four units
    F(u"choice").SetText(u"large");
    F(u"yr").SetText(u"1901");
    query.Post();
    EXPECT_EQ(Read("select flag, stamp, txt, choice, yr from " + t),
              (Rows{"-128|1999-12-31 23:59:59.000001|\xf0\xa0\x80\x80\xf0\x9f\x98\x80xy|large|"
                    "1901"}));
    // And again, found by the values just written.
    query.Edit();
    F(u"flag").SetText(u"127");
    F(u"stamp").SetText(u"2000-01-01 00:00:00");
    F(u"txt").SetText(u"b");
    query.Post();
    EXPECT_EQ(Read("select flag, stamp, txt from " + t), (Rows{"127|2000-01-01 00:00:00|b"}));
    // A value the column does not take is the database's error; nothing changes.
    query.Edit();
    F(u"choice").SetText(u"medium");
    EXPECT_NE(Failure([&] { query.Post(); }), "");
    query.Cancel();
    EXPECT_EQ(Read("select choice from " + t), (Rows{"large"}));
}

INSTANTIATE_TEST_SUITE_P(Db, MariaDbEditing, ::testing::Values(dbtest::MariaDb()),
                         dbtest::BackendName);

}  // namespace
