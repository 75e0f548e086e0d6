#include "ado/odbc/OdbcRowWriter.h"

#include <algorithm>
#include <optional>

#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/CatalogTable.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/OdbcFetch.h"
#include "ado/odbc/TimedStatement.h"
#include "ado/odbc/ValueCodec.h"
#include "ado/odbc/WriteTarget.h"
#include "ado/odbc/WriteTransaction.h"
#include "base/Warning.h"

using namespace ado::dataset;

namespace ado::odbc {

const char* const kRowNotLocatedMessage =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";
const char* const kRowNotLocatedForDeleteMessage =
    "Row cannot be located for deleting. Some values may have been changed since it was last "
    "read.";
const char* const kRowNotInsertedMessage =
    "Row cannot be inserted: the database did not add exactly one row.";

namespace {

// Binds the parameters of s on stmt; buffers must live as long as the statement is used.
void BindParams(const OdbcStatement& stmt, const SqlStatement& s,
                const std::vector<TFieldDef>& fields, std::vector<ParamBuffer>& buffers) {
    buffers.assign(s.Params.size(), ParamBuffer{});
    for (size_t i = 0; i < s.Params.size(); ++i)
        BindParam(stmt, static_cast<SQLUSMALLINT>(i + 1),
                  fields[static_cast<size_t>(s.Params[i].Field)], s.Params[i].Value, buffers[i]);
}

}  // namespace

OdbcRowWriter::OdbcRowWriter(const OdbcConnection& connection, WriteTarget target,
                             int timeoutSeconds)
    : connection_(connection), target_(std::move(target)), timeoutSeconds_(timeoutSeconds) {}

std::unique_ptr<OdbcRowWriter> OdbcRowWriter::Create(const OdbcConnection& connection,
                                                     std::vector<TFieldDef>& fields,
                                                     int timeoutSeconds,
                                                     const std::u16string& sql) {
    // Without the driver's base names, the table the query names, where that is exact.
    const size_t tables = NameFieldsFromCatalog(connection, fields, sql);
    std::optional<WriteTarget> target =
        FindWriteTarget(connection, fields, sql, tables > 0 ? tables : 1);
    if (!target) return nullptr;

    for (auto& f : fields)
        if (!BelongsTo(f, *target)) f.ReadOnly = true;
    return std::unique_ptr<OdbcRowWriter>(
        new OdbcRowWriter(connection, std::move(*target), timeoutSeconds));
}

SQLLEN OdbcRowWriter::ExecuteWrite(const SqlStatement& s, const std::vector<TFieldDef>& fields) {
    if (trace_) trace_(s.Sql);
    OdbcStatement stmt = connection_.NewStatement();
    StatementTimer timer(stmt, timeoutSeconds_);
    std::vector<ParamBuffer> buffers;
    BindParams(stmt, s, fields, buffers);
    timer.Check(timer.Run([&] { return ExecDirect(stmt, s.Sql); }), "");
    sent_ = true;
    SQLLEN rows = -1;
    stmt.Check(SQLRowCount(stmt.Get(), &rows), "SQLRowCount");
    return rows;
}

FetchedResult OdbcRowWriter::Fetch(const SqlStatement& s, const std::vector<TFieldDef>& fields) {
    if (trace_) trace_(s.Sql);
    std::vector<ParamBuffer> buffers;
    return ExecuteAndFetch(connection_, s.Sql, timeoutSeconds_,
                           [&](const OdbcStatement& st) { BindParams(st, s, fields, buffers); });
}

bool OdbcRowWriter::RowOf(const FetchedResult& result, int row,
                          const std::vector<TFieldDef>& fields, std::vector<TValue>* values) const {
    int col = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!BelongsTo(fields[i], target_)) continue;
        // The same column read by the same code: anything else is no comparison.
        if (col >= result.snapshot->ColumnCount() ||
            result.snapshot->Kind(col) != fields[i].DataType)
            return false;
        (*values)[i] = result.snapshot->Value(col++, row);
    }
    return col == result.snapshot->ColumnCount();
}

namespace {

bool SameValue(const TValue& a, const TValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x != nullptr && y != nullptr && *x != *x && *y != *y) return true;  // NaN, both
    return a == b;
}

}  // namespace

void OdbcRowWriter::CheckUnchanged(const std::vector<TFieldDef>& fields,
                                   const std::vector<TValue>& original,
                                   const std::vector<bool>& compare, RowLock lock,
                                   const char* notLocated) {
    const FetchedResult found =
        Fetch(BuildLocateStatement(target_, fields, original, lock), fields);
    // None: changed or deleted meanwhile. More than one: repeated rows of a table without a key,
    // which a single change must not all receive. Told before anything is written, so that no
    // rollback is needed to undo it.
    if (found.snapshot->RowCount() != 1) throw EDatabaseError(notLocated);
    std::vector<TValue> now = original;
    if (!RowOf(found, 0, fields, &now)) throw EDatabaseError(notLocated);
    for (size_t i = 0; i < fields.size(); ++i)
        if (compare[i] && BelongsTo(fields[i], target_) && !SameValue(original[i], now[i]))
            throw EDatabaseError(notLocated);
}

// Whether a row count of 0 is the driver's count of changed rows for a row found: only where
// the driver counts so and every value set is the one the row holds (as read and compared).
bool OdbcRowWriter::SetsHeldValues(const std::vector<TFieldDef>& fields,
                                   const std::vector<TValue>& original,
                                   const std::vector<TValue>& values,
                                   const std::vector<bool>& changed) const {
    if (target_.RowCountMatches) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (changed[i] && BelongsTo(fields[i], target_) && !(original[i] == values[i]))
            return false;
    return true;
}

std::u16string OdbcRowWriter::TableKey() const {
    return target_.Catalog + u'\0' + target_.Schema + u'\0' + target_.Table;
}

void OdbcRowWriter::Write(const std::function<void(Road)>& write) {
    const DriverTraits& traits = connection_.Traits();
    if (traits.transactions && !connection_.WritesOutsideTransaction(TableKey())) {
        sent_ = false;
        try {
            write(Road::InTransaction);
            return;
        } catch (const EDatabaseError& e) {
            // Refused before the write statement ran, or by it (a failed statement changes
            // nothing): handled by the one road left, the one statement alone, with no line on
            // standard error, which tells only what failed.
            if (sent_ || traits.noTransactionForTable == 0 ||
                e.NativeError() != traits.noTransactionForTable)
                throw;
            connection_.WriteOutsideTransaction(TableKey());
        }
    }
    write(Road::Alone);
}

WriteTarget OdbcRowWriter::TargetOn(Road road) const {
    WriteTarget t = target_;
    // Alone, nothing can be rolled back: the statement itself must reach one row or none.
    if (road == Road::Alone) t.CountsRowsReached = true;
    return t;
}

std::vector<TValue> OdbcRowWriter::Update(const std::vector<TFieldDef>& fields,
                                          const std::vector<TValue>& original,
                                          const std::vector<TValue>& values,
                                          const std::vector<bool>& changed) {
    if (BuildUpdateStatement(target_, fields, original, values, changed).Sql.empty()) return values;
    // Keyed, the changed columns must still hold what was read; keyless, every column, since
    // they are all that tell this row from another.
    const bool keyed = KeyLocates(target_, fields, original);
    std::vector<bool> compare(fields.size(), !keyed);
    if (keyed)
        for (size_t i = 0; i < fields.size(); ++i) compare[i] = changed[i];
    Write([&](Road road) {
        const SqlStatement s =
            BuildUpdateStatement(TargetOn(road), fields, original, values, changed);
        std::optional<WriteTransaction> tx;
        if (road == Road::InTransaction) tx.emplace(connection_);
        // Alone, the read is not locked: it refuses a row changed or repeated before anything
        // is written, and the statement's own condition refuses one changed since.
        CheckUnchanged(fields, original, compare, tx ? RowLock::ForChange : RowLock::None,
                       kRowNotLocatedMessage);
        const SQLLEN rows = ExecuteWrite(s, fields);
        // The row was found (and locked): anything but one row is another client's doing, or a
        // driver that counts only rows whose values changed.
        if (rows > 1 || rows < 0 ||
            (rows == 0 && !SetsHeldValues(fields, original, values, changed)))
            throw EDatabaseError(kRowNotLocatedMessage);
        if (tx) tx->Commit();
    });
    return ReadBack(fields, values);
}

StoredRow OdbcRowWriter::Insert(const std::vector<TFieldDef>& fields,
                                const std::vector<TValue>& values,
                                const std::vector<bool>& changed) {
    const SqlStatement s = BuildInsertStatement(target_, fields, values, changed);
    // Columns left out of the insert hold what the database gave them: not known until read.
    std::vector<TValue> row = values;
    bool leftOut = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!BelongsTo(fields[i], target_)) continue;
        if (!changed[i] || IsNullValue(values[i]) || fields[i].AutoIncrement ||
            fields[i].ReadOnly) {
            row[i] = TValue{};
            leftOut = true;
        }
    }
    if (!target_.Forms.ReturningClause.empty()) {
        bool known = false;
        Write([&](Road road) {
            std::optional<WriteTransaction> tx;
            if (road == Road::InTransaction) tx.emplace(connection_);
            const FetchedResult stored = Fetch(s, fields);
            sent_ = true;
            if (stored.snapshot->RowCount() != 1) throw EDatabaseError(kRowNotInsertedMessage);
            known = RowOf(stored, 0, fields, &row);
            if (tx) tx->Commit();
        });
        return {row, known || !leftOut};
    }
    Write([&](Road road) {
        std::optional<WriteTransaction> tx;
        if (road == Road::InTransaction) tx.emplace(connection_);
        if (ExecuteWrite(s, fields) != 1) throw EDatabaseError(kRowNotInsertedMessage);
        if (tx) tx->Commit();
    });
    // After the commit: a failing look-up inside the transaction could make the commit a
    // rollback. The inserted row and the generated key are the session's own.
    if (const SqlStatement inserted = BuildSelectInsertedStatement(target_, fields);
        !inserted.Sql.empty()) {
        try {
            const FetchedResult stored = Fetch(inserted, fields);
            if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row))
                return {row, true};
        } catch (const EDatabaseError&) {
            // The row not found so: by its key below, if it has one.
            base::Warning("reading the new row back", std::current_exception());
        }
    }
    if (target_.KeyFields.size() == 1) {
        const auto k = static_cast<size_t>(target_.KeyFields[0]);
        if (IsNullValue(row[k]) && fields[k].AutoIncrement) GeneratedKey(&row[k]);
    }
    const SqlStatement byKey = BuildSelectRowStatement(target_, fields, row);
    if (!byKey.Sql.empty()) {
        try {
            const FetchedResult stored = Fetch(byKey, fields);
            if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row))
                return {row, true};
        } catch (const EDatabaseError&) {
            base::Warning("reading the new row back", std::current_exception());
        }
    }
    return {row, !leftOut};
}

void OdbcRowWriter::Delete(const std::vector<TFieldDef>& fields,
                           const std::vector<TValue>& original) {
    Write([&](Road road) {
        const SqlStatement s = BuildDeleteStatement(TargetOn(road), fields, original);
        std::optional<WriteTransaction> tx;
        if (road == Road::InTransaction) tx.emplace(connection_);
        // A row changed meanwhile in any column is not deleted.
        CheckUnchanged(fields, original, std::vector<bool>(fields.size(), true),
                       tx ? RowLock::ForChange : RowLock::None, kRowNotLocatedForDeleteMessage);
        if (ExecuteWrite(s, fields) != 1) throw EDatabaseError(kRowNotLocatedForDeleteMessage);
        if (tx) tx->Commit();
    });
}

bool OdbcRowWriter::GeneratedKey(TValue* value) {
    const std::u16string& query = connection_.Traits().generatedKeyQuery;
    if (query.empty()) return false;
    try {
        OdbcStatement stmt = connection_.NewStatement();
        StatementTimer timer(stmt, timeoutSeconds_);
        timer.Check(timer.Run([&] { return ExecDirect(stmt, query); }), "");
        if (!Succeeded(timer.Run([&] { return SQLFetch(stmt.Get()); }))) return false;
        TValue v = GetValue(stmt, 1, ftLargeint);
        if (IsNullValue(v)) return false;
        *value = v;
        return true;
    } catch (const EDatabaseError&) {
        base::Warning("reading the generated key", std::current_exception());
        return false;
    }
}

std::vector<TValue> OdbcRowWriter::ReadBack(const std::vector<TFieldDef>& fields,
                                            std::vector<TValue> values) {
    // Only by the key: without one, another row might answer for this one.
    const SqlStatement s = BuildSelectRowStatement(target_, fields, values);
    if (s.Sql.empty()) return values;
    try {
        const FetchedResult stored = Fetch(s, fields);
        std::vector<TValue> row = values;
        if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row)) return row;
    } catch (const EDatabaseError&) {
        // The write is committed; showing what was written is the best left.
        base::Warning("reading the changed row back", std::current_exception());
    }
    return values;
}

}  // namespace ado::odbc
