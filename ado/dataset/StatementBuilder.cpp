/*
 * Builds parameterised SQL that finds, updates, deletes, inserts or rereads a row of the target
 * table. BelongsTo, Locates and Writable decide which result fields take part, and WhereClause
 * turns the row's original values into conditions. Each "?" written to the text has its value
 * pushed to Params in the same order: SET values, then WHERE values, then the WHERE values again
 * for a counting subquery. An empty statement means there is nothing to run; a row with no column
 * to compare by throws EDatabaseError.
 */
#include "ado/dataset/StatementBuilder.h"

#include <algorithm>

#include "ado/dataset/DatabaseError.h"
#include "text/Ascii.h"
#include "text/QuotedSpans.h"

namespace ado::dataset {

namespace {

// Whether a column's values can be compared exactly in a WHERE (not floating point, long text or
// binary).
bool IsComparableKind(TFieldType t) { return t != ftUnknown && t != ftFloat && !IsBlobKind(t); }

// The same for a field of the target, with the database's way of keeping dates and times.
bool IsComparable(const TFieldDef& def, const WriteTarget& target) {
    const TFieldType t = def.DataType;
    // Where the target does not compare dates and times, they never locate a row, not even as part
    // of the key.
    if (!target.CompareDateTimes && (t == ftDate || t == ftTime || t == ftDateTime)) return false;
    // A time whose fractions of a second were dropped.
    if (t == ftTime && def.Scale > 0) return false;
    return IsComparableKind(t);
}

// Bound, a decimal that did not fit the fixed point would stand for another value, and text in a
// column of another kind is no value of that kind.
bool HeldExactly(const TFieldDef& def, const TValue& v) {
    if (const auto* b = std::get_if<TBcd>(&v)) return !b->overflow;
    if (std::holds_alternative<std::u16string>(v)) return IsTextKind(def.DataType);
    // Null passes as well, since WhereClause::Add can write it as IS NULL.
    return true;
}

}  // namespace

// A field without a base column, or from another table, has no column in the target that a
// statement could name.
bool BelongsTo(const TFieldDef& def, const WriteTarget& target) {
    return !def.BaseColumn.empty() && def.BaseTable == target.Table;
}

bool Locates(const TFieldDef& def, const TValue& value, const WriteTarget& target) {
    return BelongsTo(def, target) && IsComparable(def, target) && HeldExactly(def, value);
}

bool SelectsWholeRows(const std::u16string& sql) { return WholeRowsSource(sql).has_value(); }

// Returns the offset just after "from": 13 for "select * from t", 11 for "select*from t". What
// follows is scanned only for quotes and parentheses, not parsed.
std::optional<size_t> WholeRowsSource(const std::u16string& sql) {
    auto blank = [](char16_t c) { return text::IsBlankOrLineBreak(c); };
    size_t i = 0;
    // "select", "*", "from", with blanks between (none needed around "*").
    auto word = [&](std::u16string_view w) {
        while (i < sql.size() && blank(sql[i])) ++i;
        if (!text::HasAtIgnoringAsciiCase<char16_t>(sql, i, w)) return false;
        i += w.size();
        return true;
    };
    if (!word(u"select") || !word(u"*") || !word(u"from")) return std::nullopt;
    // Some blank must end the keyword, so "select * fromage" is refused.
    if (i >= sql.size() || !blank(sql[i])) return std::nullopt;
    const size_t source = i;
    // No parenthesis outside quotes: no subquery, no function, no derived table. Identifiers
    // are quoted in every database's way here, "[" and "]" included.
    text::QuotedSpans<char16_t> quotes(u"\"'`[", u"\"'`]");
    for (; i < sql.size(); ++i)
        if (!quotes.Quoted(sql[i]) && (sql[i] == u'(' || sql[i] == u')')) return std::nullopt;
    // A quote left open means the scan took the rest as quoted, so a parenthesis there would have
    // gone unnoticed.
    if (quotes.Open()) return std::nullopt;
    return source;
}

std::u16string QuoteIdentifier(const std::u16string& name, const std::u16string& quote) {
    // This return also protects the loop: an empty quote would match at every position and never
    // advance i.
    if (quote.empty()) return name;
    std::u16string out = quote;
    for (size_t i = 0; i < name.size();) {
        // A quote inside the name is doubled: with the quote " the name a"b becomes "a""b". A
        // quote of several characters is matched and skipped as a whole.
        if (name.compare(i, quote.size(), quote) == 0) {
            out += quote + quote;
            i += quote.size();
        } else {
            out += name[i++];
        }
    }
    return out + quote;
}

namespace {

std::u16string TableName(const WriteTarget& t) {
    std::u16string out;
    // An empty catalog or schema is left out together with its dot.
    if (!t.Catalog.empty()) out = QuoteIdentifier(t.Catalog, t.Quote) + u".";
    if (!t.Schema.empty()) out += QuoteIdentifier(t.Schema, t.Quote) + u".";
    return out + QuoteIdentifier(t.Table, t.Quote);
}

std::u16string Column(const WriteTarget& t, const TFieldDef& def) {
    return QuoteIdentifier(def.BaseColumn, t.Quote);
}

// The table's columns as the result shows them, in field order.
std::u16string SelectList(const WriteTarget& t, const std::vector<TFieldDef>& fields) {
    std::u16string list;
    // Skipped fields leave no gap, so a position in the list can be lower than the field's index:
    // if the second of three fields is from another table, the third is second here.
    for (const auto& f : fields)
        if (BelongsTo(f, t)) list += (list.empty() ? u"" : u", ") + Column(t, f);
    return list;
}

}  // namespace

bool KeyLocates(const WriteTarget& t, const std::vector<TFieldDef>& fields,
                const std::vector<TValue>& values) {
    // True only if every key field locates; one key column of a floating point kind is enough to
    // make it false. KeyFields are indexes into both fields and values, which run in parallel.
    if (t.KeyFields.empty()) return false;
    for (int k : t.KeyFields) {
        const auto i = static_cast<size_t>(k);
        if (!Locates(fields[i], values[i], t)) return false;
    }
    return true;
}

namespace {

bool Writable(const TFieldDef& def, const WriteTarget& t) {
    return BelongsTo(def, t) && !def.ReadOnly && !def.AutoIncrement;
}

// "a" = ? AND "b" IS NULL ...
class WhereClause {
  public:
    // Keeps references only, so all four arguments must outlive the object. Add appends to out's
    // Params at once, so SET values must be there before the first call.
    WhereClause(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                const std::vector<TValue>& original, SqlStatement& out)
        : target_(target), fields_(fields), original_(original), out_(out) {}

    void Add(int field) {
        const auto i = static_cast<size_t>(field);
        // Lets callers add overlapping sets of fields, such as the key and then every column,
        // without repeating a condition or its parameter.
        if (std::find(added_.begin(), added_.end(), field) != added_.end()) return;
        if (!Locates(fields_[i], original_[i], target_)) return;
        added_.push_back(field);
        text_ += text_.empty() ? u" WHERE " : u" AND ";
        text_ += Column(target_, fields_[i]);
        // In SQL "= NULL" is never true, so null needs its own form. It has no "?" and therefore
        // must not push a parameter.
        if (IsNullValue(original_[i])) {
            text_ += u" IS NULL";
        } else {
            text_ += u" = ?";
            out_.Params.push_back({field, original_[i]});
        }
    }
    // The key where it finds the row, else every column that locates.
    void AddLocator() {
        if (KeyLocates(target_, fields_, original_))
            for (int k : target_.KeyFields) Add(k);
        else
            for (size_t i = 0; i < fields_.size(); ++i) Add(static_cast<int>(i));
    }
    void AddKey() {
        for (int k : target_.KeyFields) Add(k);
    }
    void AddAllComparable() {
        for (size_t i = 0; i < fields_.size(); ++i) Add(static_cast<int>(i));
    }
    // With CountsRowsReached and no key that locates: the same condition again, counting.
    std::u16string TextCountingRows(size_t firstParam) {
        // Without a key, rows that look alike could all match. The count lets the statement take
        // effect only if exactly one row matches; with two, it changes none.
        std::u16string where = Text();
        if (!target_.CountsRowsReached || KeyLocates(target_, fields_, original_)) return where;
        // firstParam skips what precedes the WHERE: with 2 SET values and 3 conditions it is 2,
        // the last 3 are copied, and Params grows from 5 to 8. The copy is needed because a vector
        // cannot insert a range of its own elements.
        const std::vector<StatementParam> again(out_.Params.begin() + static_cast<long>(firstParam),
                                                out_.Params.end());
        out_.Params.insert(out_.Params.end(), again.begin(), again.end());
        return where + u" AND (SELECT COUNT(*) FROM " + TableName(target_) + where + u") = 1";
    }
    // Without a single column to compare, the statement would reach every row.
    std::u16string Text() const {
        if (text_.empty())
            throw EDatabaseError(
                "Row cannot be located: the table has no column that can be compared.");
        return text_;
    }

  private:
    const WriteTarget& target_;
    const std::vector<TFieldDef>& fields_;
    const std::vector<TValue>& original_;
    SqlStatement& out_;
    std::vector<int> added_;
    std::u16string text_;
};

}  // namespace

// Params are filled by the locator alone, since the lock clause is appended as plain text. Throws
// through Text when no column can be compared.
SqlStatement BuildLocateStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original, RowLock lock) {
    SqlStatement out;
    WhereClause where(target, fields, original, out);
    where.AddLocator();
    out.Sql = u"SELECT " + SelectList(target, fields) + u" FROM " + TableName(target) +
              where.Text() + (lock == RowLock::ForChange ? target.Forms.LockClause : u"");
    return out;
}

// original finds the row and values are written to it; both, like changed, are indexed as fields.
// With key id 7 and name changed from A to B, the statement is UPDATE t SET name = ? WHERE id = ?
// AND name = ?, with the parameters B, 7, A (quotes left out).
SqlStatement BuildUpdateStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original,
                                  const std::vector<TValue>& values,
                                  const std::vector<bool>& changed) {
    SqlStatement out;
    std::u16string set;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!changed[i] || !Writable(fields[i], target)) continue;
        set += set.empty() ? u" SET " : u", ";
        set += Column(target, fields[i]) + u" = ?";
        out.Params.push_back({static_cast<int>(i), values[i]});
    }
    // Leaves before the WHERE is built, so a row with nothing writable changed gives an empty
    // statement and not an exception.
    if (set.empty()) return {};
    const size_t firstWhereParam = out.Params.size();
    WhereClause where(target, fields, original, out);
    where.AddLocator();
    // The old values of the changed columns join the key, so the update reaches no row if one of
    // them has been changed in the table meanwhile. Without a key that locates, AddLocator has
    // already added every column it can.
    if (KeyLocates(target, fields, original))
        for (size_t i = 0; i < fields.size(); ++i)
            if (changed[i] && Writable(fields[i], target)) where.Add(static_cast<int>(i));
    out.Sql = u"UPDATE " + TableName(target) + set + where.TextCountingRows(firstWhereParam);
    return out;
}

// Compares the key first and then every other column that locates, so a row that was changed in
// one of them since it was read is not deleted.
SqlStatement BuildDeleteStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& original) {
    SqlStatement out;
    WhereClause where(target, fields, original, out);
    where.AddKey();
    where.AddAllComparable();
    // No parameter comes before the WHERE, hence 0.
    out.Sql = u"DELETE FROM " + TableName(target) + where.TextCountingRows(0);
    return out;
}

SqlStatement BuildInsertStatement(const WriteTarget& target, const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& values,
                                  const std::vector<bool>& changed) {
    SqlStatement out;
    std::u16string columns, marks;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A null is left out even if it was set, so the database fills in the column's default.
        if (!changed[i] || IsNullValue(values[i]) || !Writable(fields[i], target)) continue;
        columns += (columns.empty() ? u"" : u", ") + Column(target, fields[i]);
        marks += marks.empty() ? u"?" : u", ?";
        out.Params.push_back({static_cast<int>(i), values[i]});
    }
    // With no column to name, the insert depends on the target's own form for an empty row.
    if (columns.empty() && target.Forms.EmptyInsert.empty())
        throw EDatabaseError("A row without values cannot be inserted into this database.");
    out.Sql = u"INSERT INTO " + TableName(target) +
              (columns.empty() ? target.Forms.EmptyInsert
                               : u" (" + columns + u") VALUES (" + marks + u")");
    // The returned columns follow the same list as the SELECT statements, in field order.
    if (!target.Forms.ReturningClause.empty())
        out.Sql += target.Forms.ReturningClause + SelectList(target, fields);
    return out;
}

SqlStatement BuildSelectRowStatement(const WriteTarget& target,
                                     const std::vector<TFieldDef>& fields,
                                     const std::vector<TValue>& values) {
    // Both early returns give a fresh empty statement, so the caller never gets one with
    // parameters but no text.
    if (!KeyLocates(target, fields, values)) return {};
    SqlStatement out;
    std::u16string where;
    for (int k : target.KeyFields) {
        const auto i = static_cast<size_t>(k);
        // The conditions here are all "= ?", which would find no row for a null key value.
        if (IsNullValue(values[i])) return {};
        where += (where.empty() ? u" WHERE " : u" AND ") + Column(target, fields[i]) + u" = ?";
        out.Params.push_back({k, values[i]});
    }
    out.Sql = u"SELECT " + SelectList(target, fields) + u" FROM " + TableName(target) + where;
    return out;
}

// Finds the new row by the target's predicate instead of key values, so it has no parameters; a
// target without a predicate gets an empty statement.
SqlStatement BuildSelectInsertedStatement(const WriteTarget& target,
                                          const std::vector<TFieldDef>& fields) {
    if (target.Forms.InsertedRowPredicate.empty()) return {};
    SqlStatement out;
    out.Sql = u"SELECT " + SelectList(target, fields) + u" FROM " + TableName(target) + u" WHERE " +
              target.Forms.InsertedRowPredicate;
    return out;
}

}  // namespace ado::dataset
