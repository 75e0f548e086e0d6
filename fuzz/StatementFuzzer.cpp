// The statements that write a row change, read back by a small parser of their grammar.
//   - Every "?" binds the intended value: in SET the new value of a changed column, in WHERE
//     the original value of the column it is compared with; IS NULL exactly for a null original.
//   - SET holds exactly the changed writable columns; INSERT exactly those that hold a value.
//   - Every UPDATE and DELETE has a WHERE, compares only what can be compared exactly (a null
//     original by IS NULL, a rounded decimal by its exact text), and includes the key where the
//     key locates the row; a change that nothing can locate is refused with EDatabaseError, and
//     only then.
//   - The row read and locked before a change selects the table's columns and is found by the key
//     where the key locates it, else by every column that can be compared; FOR UPDATE exactly
//     where asked and the target locks rows.
//   - The row read back after a write is found by its key alone, the key bound to the row's
//     values; only where the key holds exact values. An insert returns the table's columns
//     where the target reads inserted rows back so.
//   - Identifiers (catalog, schema, table, columns) read back as the names, whatever they hold.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/StatementBuilder.h"
#include "fuzz/FuzzSupport.h"

using namespace ado::dataset;

namespace {

struct Case {
    WriteTarget target;
    std::vector<TFieldDef> fields;
    std::vector<TValue> original, values;
    std::vector<bool> changed;
};

std::u16string SomeName(FuzzedDataProvider& in, bool plain) {
    static const char16_t* const kNames[] = {u"ID",    u"NAME", u"a b", u"x\"y", u"q`r", u"\u540D",
                                             u"WHERE", u"?",    u"A",   u"id",   u"'",   u"\"\""};
    static const char16_t* const kPlain[] = {u"ID", u"NAME", u"A", u"id", u"C_1"};
    return plain ? kPlain[in.ConsumeIntegralInRange<size_t>(0, std::size(kPlain) - 1)]
                 : kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
}

TValue SomeValue(FuzzedDataProvider& in, TFieldType t) {
    if (in.ConsumeIntegralInRange(0, 3) == 0) return TValue{};
    // Text that the kind could not hold, kept as the driver gave it.
    if (in.ConsumeIntegralInRange(0, 7) == 0) return fuzz::Units(in.ConsumeRandomLengthString(6));
    switch (t) {
        case ftFloat:
            return in.ConsumeFloatingPoint<double>();
        case ftBCD: {
            // A rounded decimal carries the database's text; an overflow may too.
            const bool overflow = in.ConsumeIntegralInRange(0, 7) == 0;
            const int64_t scaled = in.ConsumeIntegral<int64_t>();
            return TBcd{scaled, overflow, in.ConsumeBool() ? in.ConsumeRandomLengthString(8) : ""};
        }
        case ftBoolean:
            return in.ConsumeBool();
        case ftDate:
            return TDate{2000, 1, static_cast<uint8_t>(in.ConsumeIntegralInRange(1, 28))};
        case ftTime:
            return TTime{12, 0, static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 59))};
        case ftDateTime:
            return TTimeStamp{2000, 1, 1, 0, 0, 0, in.ConsumeIntegral<uint32_t>() % 1000000000};
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return TBytes{in.ConsumeRandomLengthString(4)};
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
        case ftMemo:
        case ftWideMemo:
        case ftGuid:
            return fuzz::Units(in.ConsumeRandomLengthString(6));
        default:
            return static_cast<int64_t>(in.ConsumeIntegral<int32_t>());
    }
}

Case SomeCase(FuzzedDataProvider& in) {
    Case c;
    static const char16_t* const kQuotes[] = {u"\"", u"`", u""};
    c.target.Quote = kQuotes[in.ConsumeIntegralInRange(0, 2)];
    const bool plain = c.target.Quote.empty();
    c.target.Catalog = in.ConsumeIntegralInRange(0, 3) > 0 ? std::u16string() : SomeName(in, plain);
    c.target.Schema = in.ConsumeBool() ? std::u16string() : SomeName(in, plain);
    c.target.Table = SomeName(in, plain);
    c.target.CompareDateTimes = in.ConsumeBool();
    // The forms of the dialects, each as given.
    static const char16_t* const kLocks[] = {u"", u" FOR UPDATE"};
    static const char16_t* const kEmptyInserts[] = {u" DEFAULT VALUES", u" () VALUES ()"};
    static const char16_t* const kReturning[] = {u"", u" RETURNING "};
    c.target.Forms.LockClause = kLocks[in.ConsumeIntegralInRange(0, 1)];
    c.target.Forms.EmptyInsert = kEmptyInserts[in.ConsumeIntegralInRange(0, 1)];
    c.target.Forms.ReturningClause = kReturning[in.ConsumeIntegralInRange(0, 1)];
    const size_t n = in.ConsumeIntegralInRange<size_t>(1, 6);
    for (size_t i = 0; i < n; ++i) {
        TFieldDef d;
        d.Name = u"F" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        d.DataType = static_cast<TFieldType>(in.ConsumeIntegralInRange<int>(ftUnknown, ftGuid));
        const int base = in.ConsumeIntegralInRange(0, 5);
        d.BaseTable = base == 0 ? u"OTHER" : c.target.Table;
        d.BaseColumn = base == 1 ? std::u16string() : SomeName(in, plain);
        d.ReadOnly = in.ConsumeIntegralInRange(0, 5) == 0;
        d.AutoIncrement = in.ConsumeIntegralInRange(0, 5) == 0;
        d.Scale = in.ConsumeIntegralInRange(0, 6);
        c.fields.push_back(d);
        c.original.push_back(SomeValue(in, d.DataType));
        c.values.push_back(in.ConsumeBool() ? c.original.back() : SomeValue(in, d.DataType));
        c.changed.push_back(in.ConsumeBool());
    }
    for (size_t i = 0; i < n; ++i)
        if (in.ConsumeIntegralInRange(0, 2) == 0) c.target.KeyFields.push_back(static_cast<int>(i));
    return c;
}

bool SameValue(const TValue& a, const TValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x != nullptr && y != nullptr) return std::memcmp(x, y, sizeof *x) == 0;
    return a == b;
}

bool Belongs(const TFieldDef& d, const WriteTarget& t) {
    return !d.BaseColumn.empty() && d.BaseTable == t.Table;
}
bool Writable(const TFieldDef& d, const WriteTarget& t) {
    return Belongs(d, t) && !d.ReadOnly && !d.AutoIncrement;
}
// Whether "column = value" (or "column IS NULL") finds exactly the rows holding the value. A
// decimal of any scale compares: one the fixed point rounded is bound as its exact text.
bool Comparable(const TFieldDef& d, const WriteTarget& t, const TValue& v) {
    const TFieldType k = d.DataType;
    if (!Belongs(d, t) || k == ftUnknown || k == ftFloat || IsBlobKind(k)) return false;
    if (!t.CompareDateTimes && (k == ftDate || k == ftTime || k == ftDateTime)) return false;
    if (k == ftTime && d.Scale > 0) return false;
    if (std::holds_alternative<std::u16string>(v) && !IsTextKind(k)) return false;
    const auto* b = std::get_if<TBcd>(&v);
    return b == nullptr || !b->overflow;
}

// Reads the statement text back.
class Reader {
  public:
    Reader(const std::u16string& sql, const std::u16string& quote, const std::string& detail)
        : s_(sql), quote_(quote), detail_(detail) {}

    bool Take(const std::u16string& word) {
        if (s_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }
    void Expect(const std::u16string& word) {
        FUZZ_CHECK(Take(word),
                   detail_ + "\nexpected '" + fuzz::Escaped(word) + "' at " + std::to_string(pos_));
    }
    std::u16string Identifier() {
        std::u16string out;
        if (quote_.empty()) {
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<int>(s_[pos_] & 0x7F)) || s_[pos_] == u'_'))
                out += s_[pos_++];
            return out;
        }
        Expect(quote_);
        for (;;) {
            FUZZ_CHECK(pos_ < s_.size(), detail_ + "\nunterminated identifier");
            if (Take(quote_)) {
                if (!Take(quote_)) return out;
                out += quote_;
            } else {
                out += s_[pos_++];
            }
        }
    }
    bool AtEnd() const { return pos_ == s_.size(); }

  private:
    const std::u16string& s_;
    const std::u16string& quote_;
    const std::string& detail_;
    size_t pos_ = 0;
};

struct Condition {
    std::u16string column;
    bool isNull;
};

std::string Describe(const Case& c, const SqlStatement& st) {
    std::string out = "statement " + fuzz::Escaped(st.Sql) + "\nquote '" +
                      fuzz::Escaped(c.target.Quote) + "' keys";
    for (int k : c.target.KeyFields) out += " " + std::to_string(k);
    out += std::string(c.target.CompareDateTimes ? "" : " dates-never-locate") + " lock '" +
           fuzz::Escaped(c.target.Forms.LockClause) + "' empty insert '" +
           fuzz::Escaped(c.target.Forms.EmptyInsert) + "' returning '" +
           fuzz::Escaped(c.target.Forms.ReturningClause) + "'";
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const TFieldDef& d = c.fields[i];
        out += "\nfield " + std::to_string(i) + " kind " + std::to_string(d.DataType) + " scale " +
               std::to_string(d.Scale) + " table " + fuzz::Escaped(d.BaseTable) + " column " +
               fuzz::Escaped(d.BaseColumn) + (d.ReadOnly ? " read-only" : "") +
               (d.AutoIncrement ? " auto" : "") + (c.changed[i] ? " changed" : "") +
               (IsNullValue(c.original[i]) ? " null" : "");
    }
    out += "\nparams:";
    for (const auto& p : st.Params) out += " " + std::to_string(p.Field);
    return out;
}

void ReadTable(Reader& r, const WriteTarget& t) {
    if (!t.Catalog.empty()) {
        const std::u16string catalog = r.Identifier();
        r.Expect(u".");
        FUZZ_CHECK(catalog == t.Catalog, "catalog " + fuzz::Escaped(catalog));
    }
    if (!t.Schema.empty()) {
        const std::u16string schema = r.Identifier();
        r.Expect(u".");
        FUZZ_CHECK(schema == t.Schema, "schema " + fuzz::Escaped(schema));
    }
    const std::u16string table = r.Identifier();
    FUZZ_CHECK(table == t.Table, "table " + fuzz::Escaped(table));
}

// " WHERE a = ? AND b IS NULL"; checks what each condition binds, from param on.
std::vector<Condition> ReadWhere(Reader& r, const Case& c, const SqlStatement& st, size_t param,
                                 const std::string& detail) {
    std::vector<Condition> out;
    r.Expect(u" WHERE ");
    do {
        Condition cond{r.Identifier(), false};
        if (r.Take(u" IS NULL")) {
            cond.isNull = true;
        } else {
            r.Expect(u" = ?");
            FUZZ_CHECK(param < st.Params.size(), detail + "\nmore marks than parameters");
            const StatementParam& p = st.Params[param++];
            const auto i = static_cast<size_t>(p.Field);
            FUZZ_CHECK(i < c.fields.size() && c.fields[i].BaseColumn == cond.column &&
                           SameValue(p.Value, c.original[i]) && !IsNullValue(p.Value),
                       detail + "\nWHERE " + fuzz::Escaped(cond.column) +
                           " binds another field's or another value");
        }
        // Only a column that compares exactly, and IS NULL only for a null original.
        bool found = false;
        for (size_t i = 0; i < c.fields.size(); ++i)
            if (c.fields[i].BaseColumn == cond.column && Belongs(c.fields[i], c.target) &&
                Comparable(c.fields[i], c.target, c.original[i]) &&
                IsNullValue(c.original[i]) == cond.isNull)
                found = true;
        FUZZ_CHECK(found, detail + "\nWHERE compares " + fuzz::Escaped(cond.column) +
                              " although it cannot locate the row");
        out.push_back(cond);
    } while (r.Take(u" AND "));
    FUZZ_CHECK(param == st.Params.size(), detail + "\nmore parameters than marks");
    return out;
}

void ExpectEnd(const Reader& r, const std::string& detail) {
    FUZZ_CHECK(r.AtEnd(), detail + "\ntrailing text");
}

// The table's columns as the result shows them, in field order.
void ReadSelectList(Reader& r, const Case& c, const std::string& detail) {
    bool first = true;
    for (const TFieldDef& d : c.fields) {
        if (!Belongs(d, c.target)) continue;
        if (!first) r.Expect(u", ");
        first = false;
        FUZZ_CHECK(r.Identifier() == d.BaseColumn, detail + "\nselect list");
    }
}

bool KeyLocates(const Case& c) {
    if (c.target.KeyFields.empty()) return false;
    for (int k : c.target.KeyFields)
        if (!Comparable(c.fields[static_cast<size_t>(k)], c.target,
                        c.original[static_cast<size_t>(k)]))
            return false;
    return true;
}

bool AnyComparable(const Case& c) {
    for (size_t i = 0; i < c.fields.size(); ++i)
        if (Comparable(c.fields[i], c.target, c.original[i])) return true;
    return false;
}

// Where the key locates the row, every key column is compared; otherwise every column that can be.
void CheckLocates(const Case& c, const std::vector<Condition>& where, const std::string& detail) {
    auto has = [&](size_t i) {
        return std::any_of(where.begin(), where.end(),
                           [&](const Condition& w) { return w.column == c.fields[i].BaseColumn; });
    };
    if (KeyLocates(c)) {
        for (int k : c.target.KeyFields)
            FUZZ_CHECK(has(static_cast<size_t>(k)),
                       detail + "\nkey field " + std::to_string(k) + " is not compared");
    } else {
        for (size_t i = 0; i < c.fields.size(); ++i)
            if (Comparable(c.fields[i], c.target, c.original[i]))
                FUZZ_CHECK(has(i), detail + "\nwithout a key, field " + std::to_string(i) +
                                       " is not compared");
    }
}

template <typename Build>
bool Built(const Case& c, Build build, SqlStatement& st, const char* what) {
    try {
        st = build();
        return true;
    } catch (const EDatabaseError& e) {
        FUZZ_CHECK(!AnyComparable(c), Describe(c, st) + "\n" + what + " refused: " + e.what());
        return false;
    }
}

void CheckUpdate(const Case& c) {
    SqlStatement st;
    if (!Built(
            c,
            [&] {
                return BuildUpdateStatement(c.target, c.fields, c.original, c.values, c.changed);
            },
            st, "UPDATE"))
        return;
    const std::string detail = Describe(c, st);
    std::vector<size_t> set;
    for (size_t i = 0; i < c.fields.size(); ++i)
        if (c.changed[i] && Writable(c.fields[i], c.target)) set.push_back(i);
    if (st.Sql.empty()) {
        FUZZ_CHECK(set.empty(), detail + "\nno statement for a changed column");
        return;
    }
    FUZZ_CHECK(AnyComparable(c), detail + "\nan UPDATE although nothing locates the row");
    Reader r(st.Sql, c.target.Quote, detail);
    r.Expect(u"UPDATE ");
    ReadTable(r, c.target);
    r.Expect(u" SET ");
    for (size_t k = 0; k < set.size(); ++k) {
        if (k > 0) r.Expect(u", ");
        const std::u16string column = r.Identifier();
        r.Expect(u" = ?");
        FUZZ_CHECK(k < st.Params.size() && st.Params[k].Field == static_cast<int>(set[k]) &&
                       column == c.fields[set[k]].BaseColumn &&
                       SameValue(st.Params[k].Value, c.values[set[k]]),
                   detail + "\nSET " + fuzz::Escaped(column) + " does not bind field " +
                       std::to_string(set[k]) + "'s new value");
    }
    CheckLocates(c, ReadWhere(r, c, st, set.size(), detail), detail);
    ExpectEnd(r, detail);
}

// The read before a change: the table's columns of the rows that the locator finds.
void CheckLocate(const Case& c, RowLock lock) {
    SqlStatement st;
    if (!Built(
            c, [&] { return BuildLocateStatement(c.target, c.fields, c.original, lock); }, st,
            "SELECT"))
        return;
    const std::string detail = Describe(c, st);
    FUZZ_CHECK(AnyComparable(c), detail + "\na read although nothing locates the row");
    Reader r(st.Sql, c.target.Quote, detail);
    r.Expect(u"SELECT ");
    ReadSelectList(r, c, detail);
    r.Expect(u" FROM ");
    ReadTable(r, c.target);
    const std::vector<Condition> where = ReadWhere(r, c, st, 0, detail);
    CheckLocates(c, where, detail);
    // Nothing beyond the locator: the key alone, or the comparable columns alone.
    size_t expected = 0;
    if (KeyLocates(c))
        expected = c.target.KeyFields.size();
    else
        for (size_t i = 0; i < c.fields.size(); ++i)
            expected += Comparable(c.fields[i], c.target, c.original[i]) ? 1 : 0;
    FUZZ_CHECK(where.size() == expected, detail + "\nthe locator compares " +
                                             std::to_string(where.size()) + " columns, not " +
                                             std::to_string(expected));
    if (lock == RowLock::ForChange) r.Expect(c.target.Forms.LockClause);
    ExpectEnd(r, detail);
}

void CheckDelete(const Case& c) {
    SqlStatement st;
    if (!Built(
            c, [&] { return BuildDeleteStatement(c.target, c.fields, c.original); }, st, "DELETE"))
        return;
    const std::string detail = Describe(c, st);
    FUZZ_CHECK(AnyComparable(c), detail + "\na DELETE although nothing locates the row");
    Reader r(st.Sql, c.target.Quote, detail);
    r.Expect(u"DELETE FROM ");
    ReadTable(r, c.target);
    const std::vector<Condition> where = ReadWhere(r, c, st, 0, detail);
    // Every comparable column, so that a row changed meanwhile is not deleted.
    for (size_t i = 0; i < c.fields.size(); ++i)
        if (Comparable(c.fields[i], c.target, c.original[i]))
            FUZZ_CHECK(
                std::any_of(where.begin(), where.end(),
                            [&](const Condition& w) { return w.column == c.fields[i].BaseColumn; }),
                detail + "\nfield " + std::to_string(i) + " is not compared");
    ExpectEnd(r, detail);
}

void CheckInsert(const Case& c) {
    const SqlStatement st = BuildInsertStatement(c.target, c.fields, c.values, c.changed);
    const std::string detail = Describe(c, st);
    std::vector<size_t> cols;
    for (size_t i = 0; i < c.fields.size(); ++i)
        if (c.changed[i] && !IsNullValue(c.values[i]) && Writable(c.fields[i], c.target))
            cols.push_back(i);
    Reader r(st.Sql, c.target.Quote, detail);
    r.Expect(u"INSERT INTO ");
    ReadTable(r, c.target);
    if (cols.empty()) {
        r.Expect(c.target.Forms.EmptyInsert);
    } else {
        r.Expect(u" (");
        for (size_t k = 0; k < cols.size(); ++k) {
            if (k > 0) r.Expect(u", ");
            FUZZ_CHECK(r.Identifier() == c.fields[cols[k]].BaseColumn, detail);
        }
        r.Expect(u") VALUES (");
        for (size_t k = 0; k < cols.size(); ++k) {
            r.Expect(k > 0 ? u", ?" : u"?");
            FUZZ_CHECK(k < st.Params.size() && st.Params[k].Field == static_cast<int>(cols[k]) &&
                           SameValue(st.Params[k].Value, c.values[cols[k]]),
                       detail + "\nvalue " + std::to_string(k) + " binds another");
        }
        r.Expect(u")");
    }
    if (!c.target.Forms.ReturningClause.empty()) {
        r.Expect(c.target.Forms.ReturningClause);
        ReadSelectList(r, c, detail);
    }
    FUZZ_CHECK(r.AtEnd() && st.Params.size() == cols.size(), detail);
}

// The row read back by its key: every column of the table, the key bound to the row's values.
void CheckSelectRow(const Case& c) {
    const SqlStatement st = BuildSelectRowStatement(c.target, c.fields, c.values);
    const std::string detail = Describe(c, st);
    bool keyHeld = !c.target.KeyFields.empty();
    for (int k : c.target.KeyFields) {
        const auto i = static_cast<size_t>(k);
        keyHeld =
            keyHeld && Comparable(c.fields[i], c.target, c.values[i]) && !IsNullValue(c.values[i]);
    }
    FUZZ_CHECK(st.Sql.empty() != keyHeld,
               detail + "\nthe key " + (keyHeld ? "locates the row" : "cannot locate it"));
    if (st.Sql.empty()) return;
    Reader r(st.Sql, c.target.Quote, detail);
    r.Expect(u"SELECT ");
    ReadSelectList(r, c, detail);
    r.Expect(u" FROM ");
    ReadTable(r, c.target);
    for (size_t k = 0; k < c.target.KeyFields.size(); ++k) {
        r.Expect(k == 0 ? u" WHERE " : u" AND ");
        const auto i = static_cast<size_t>(c.target.KeyFields[k]);
        FUZZ_CHECK(r.Identifier() == c.fields[i].BaseColumn, detail);
        r.Expect(u" = ?");
        FUZZ_CHECK(k < st.Params.size() && st.Params[k].Field == static_cast<int>(i) &&
                       SameValue(st.Params[k].Value, c.values[i]),
                   detail + "\nkey " + std::to_string(k) + " binds another value");
    }
    FUZZ_CHECK(r.AtEnd() && st.Params.size() == c.target.KeyFields.size(), detail);
}

}  // namespace

void fuzz::TestOne(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Case c = SomeCase(in);
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            CheckUpdate(c);
            break;
        case 1:
            CheckDelete(c);
            break;
        case 2:
            CheckInsert(c);
            break;
        case 3:
            CheckLocate(c, in.ConsumeBool() ? RowLock::ForChange : RowLock::None);
            break;
        default:
            CheckSelectRow(c);
            break;
    }
}
