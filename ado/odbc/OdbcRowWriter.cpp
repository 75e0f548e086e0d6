#include "ado/odbc/OdbcRowWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "ado/dataset/DatabaseError.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/OdbcFetch.h"

using ado::OdbcConnection;
using ado::OdbcStatement;
using ado::Succeeded;

const char* const kRowNotLocatedMessage =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";

namespace {

// Runs a statement without parameters or result; false where the driver refuses it.
bool Run(const OdbcConnection& c, const char16_t* sql) {
    try {
        OdbcStatement stmt = c.NewStatement();
        const SQLRETURN rc = ado::ExecDirect(stmt, sql);
        return Succeeded(rc) || rc == SQL_NO_DATA;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// One write's transaction, rolled back unless committed. Normally autocommit is turned off for it
// and back on afterwards. With immediate (SQLite) the transaction is begun by BEGIN IMMEDIATE
// instead: it takes the write lock before the row is read, where a deferred one would take only a
// read lock and then wait for the write lock while others wait for its read lock to go.
class WriteTransaction {
  public:
    WriteTransaction(const OdbcConnection& c, bool immediate) : c_(c), immediate_(immediate) {
        if (immediate_) {
            OdbcStatement stmt = c_.NewStatement();
            stmt.Check(ado::ExecDirect(stmt, u"BEGIN IMMEDIATE"), "BEGIN IMMEDIATE");
            return;
        }
        c_.Check(
            SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
            "SQLSetConnectAttr");
    }
    ~WriteTransaction() {
        if (immediate_) {
            if (!done_) Run(c_, u"ROLLBACK");
            return;
        }
        if (!done_) SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_ROLLBACK);
        SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit() {
        if (immediate_) {
            OdbcStatement stmt = c_.NewStatement();
            stmt.Check(ado::ExecDirect(stmt, u"COMMIT"), "COMMIT");
        } else {
            c_.Check(SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_COMMIT), "");
        }
        done_ = true;
    }

  private:
    const OdbcConnection& c_;
    bool immediate_;
    bool done_ = false;
};

// The SQL type a value of a field is bound as: the one the column was described with.
SQLSMALLINT SqlTypeOf(const TFieldDef& def) {
    if (def.SqlType != 0) return static_cast<SQLSMALLINT>(def.SqlType);
    switch (def.DataType) {
        case ftSmallint:
        case ftWord:
            return SQL_SMALLINT;
        case ftInteger:
            return SQL_INTEGER;
        case ftLargeint:
            return SQL_BIGINT;
        case ftFloat:
            return SQL_DOUBLE;
        case ftBCD:
            return SQL_NUMERIC;
        case ftDate:
            return SQL_TYPE_DATE;
        case ftTime:
            return SQL_TYPE_TIME;
        case ftDateTime:
            return SQL_TYPE_TIMESTAMP;
        case ftBoolean:
            return SQL_BIT;
        case ftBytes:
        case ftVarBytes:
            return SQL_VARBINARY;
        case ftBlob:
            return SQL_LONGVARBINARY;
        case ftMemo:
        case ftWideMemo:
            return SQL_WLONGVARCHAR;
        default:
            return SQL_WVARCHAR;
    }
}

// "-12.5": a decimal as text, without trailing zeros; *digits receives the decimals written. A
// value held rounded is written as the database's own text of it.
std::string DecimalText(const TBcd& v, SQLSMALLINT* digits) {
    if (!v.exact.empty() && !v.overflow &&
        v.exact.find_first_not_of("-0123456789.") == std::string::npos) {
        const size_t point = v.exact.find('.');
        *digits =
            static_cast<SQLSMALLINT>(point == std::string::npos ? 0 : v.exact.size() - point - 1);
        return v.exact;
    }
    const uint64_t mag =
        v.scaled < 0 ? 0 - static_cast<uint64_t>(v.scaled) : static_cast<uint64_t>(v.scaled);
    std::string out = std::to_string(mag / 10000);
    char frac[8];
    std::snprintf(frac, sizeof frac, "%04u", static_cast<unsigned>(mag % 10000));
    std::string f = frac;
    while (!f.empty() && f.back() == '0') f.pop_back();
    if (!f.empty()) out += "." + f;
    *digits = static_cast<SQLSMALLINT>(f.size());
    return (v.scaled < 0 ? "-" : "") + out;
}

// Storage for the values of one statement's parameters while it runs.
struct ParamBuffer {
    std::u16string text;
    std::string bytes;
    int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN indicator = 0;
};

void BindParam(const OdbcStatement& stmt, SQLUSMALLINT number, const TFieldDef& def,
               const TValue& value, ParamBuffer& b) {
    SQLSMALLINT cType = SQL_C_WCHAR;
    const SQLSMALLINT sqlType = SqlTypeOf(def);
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    if (IsNullValue(value)) {
        b.indicator = SQL_NULL_DATA;
        columnSize = def.Size > 0 ? static_cast<SQLULEN>(def.Size) : 1;
        data = b.text.data();
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        b.integer = *i;
        cType = SQL_C_SBIGINT;
        data = &b.integer;
    } else if (const auto* f = std::get_if<double>(&value)) {
        b.real = *f;
        cType = SQL_C_DOUBLE;
        columnSize = 15;
        data = &b.real;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        b.bit = *flag ? 1 : 0;
        cType = SQL_C_BIT;
        columnSize = 1;
        data = &b.bit;
    } else if (const auto* bcd = std::get_if<TBcd>(&value)) {
        // As text: exact, and every driver converts it.
        b.bytes = DecimalText(*bcd, &digits);
        cType = SQL_C_CHAR;
        columnSize =
            std::max<SQLULEN>(static_cast<SQLULEN>(std::max(def.Precision, 1)), b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    } else if (const auto* d = std::get_if<TDate>(&value)) {
        b.date = {d->year, d->month, d->day};
        cType = SQL_C_TYPE_DATE;
        columnSize = 10;
        data = &b.date;
    } else if (const auto* t = std::get_if<TTime>(&value)) {
        b.time = {t->hour, t->minute, t->second};
        cType = SQL_C_TYPE_TIME;
        columnSize = 8;
        data = &b.time;
    } else if (const auto* s = std::get_if<TTimeStamp>(&value)) {
        b.stamp = {s->year, s->month, s->day, s->hour, s->minute, s->second, s->fraction};
        cType = SQL_C_TYPE_TIMESTAMP;
        digits = s->fraction == 0 ? 0 : s->fraction % 1000 == 0 ? 6 : 9;
        columnSize = static_cast<SQLULEN>(digits == 0 ? 19 : 20 + digits);
        data = &b.stamp;
    } else if (const auto* text = std::get_if<std::u16string>(&value)) {
        b.text = *text;
        columnSize = std::max<SQLULEN>(1, b.text.size());
        data = b.text.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.text.size() * sizeof(char16_t));
    } else if (const auto* bytes = std::get_if<TBytes>(&value)) {
        b.bytes = bytes->data;
        cType = SQL_C_BINARY;
        columnSize = std::max<SQLULEN>(1, b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    }
    stmt.Check(SQLBindParameter(stmt.Get(), number, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                digits, data, bufferLength, &b.indicator),
               "SQLBindParameter");
}

void SetTimeout(const OdbcStatement& stmt, int seconds) {
    if (seconds <= 0) return;
    // A driver that does not support it keeps running without one.
    SQLSetStmtAttrW(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

// Runs s with its parameters bound; throws the driver's diagnostics on failure. buffers must
// live as long as the statement is used.
void Execute(const OdbcStatement& stmt, const TSqlStatement& s,
             const std::vector<TFieldDef>& fields, std::vector<ParamBuffer>& buffers) {
    buffers.assign(s.Params.size(), ParamBuffer{});
    for (size_t i = 0; i < s.Params.size(); ++i)
        BindParam(stmt, static_cast<SQLUSMALLINT>(i + 1),
                  fields[static_cast<size_t>(s.Params[i].Field)], s.Params[i].Value, buffers[i]);
    const SQLRETURN rc = ado::ExecDirect(stmt, s.Sql);
    if (!Succeeded(rc) && rc != SQL_NO_DATA) stmt.Fail("");
}

// Reads column col of the current row as a value of kind.
TValue GetValue(const OdbcStatement& stmt, SQLUSMALLINT col, TFieldType kind) {
    SQLLEN ind = 0;
    auto get = [&](SQLSMALLINT cType, void* buf, SQLLEN len) {
        stmt.Check(SQLGetData(stmt.Get(), col, cType, buf, len, &ind), "SQLGetData");
        return ind != SQL_NULL_DATA;
    };
    switch (kind) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint: {
            SQLBIGINT v = 0;
            if (!get(SQL_C_SBIGINT, &v, 0)) return {};
            return static_cast<int64_t>(v);
        }
        case ftFloat: {
            double v = 0;
            if (!get(SQL_C_DOUBLE, &v, 0)) return {};
            return v;
        }
        case ftBCD: {
            char buf[128] = {};
            if (!get(SQL_C_CHAR, buf, sizeof buf)) return {};
            return ado::ParseDecimalText(buf, std::strlen(buf));
        }
        case ftBoolean: {
            unsigned char v = 0;
            if (!get(SQL_C_BIT, &v, 0)) return {};
            return v != 0;
        }
        case ftDate: {
            SQL_DATE_STRUCT v{};
            if (!get(SQL_C_TYPE_DATE, &v, 0)) return {};
            return TDate{v.year, static_cast<uint8_t>(v.month), static_cast<uint8_t>(v.day)};
        }
        case ftTime: {
            SQL_TIME_STRUCT v{};
            if (!get(SQL_C_TYPE_TIME, &v, 0)) return {};
            return TTime{static_cast<uint8_t>(v.hour), static_cast<uint8_t>(v.minute),
                         static_cast<uint8_t>(v.second)};
        }
        case ftDateTime: {
            SQL_TIMESTAMP_STRUCT v{};
            if (!get(SQL_C_TYPE_TIMESTAMP, &v, 0)) return {};
            return TTimeStamp{v.year,
                              static_cast<uint8_t>(v.month),
                              static_cast<uint8_t>(v.day),
                              static_cast<uint8_t>(v.hour),
                              static_cast<uint8_t>(v.minute),
                              static_cast<uint8_t>(v.second),
                              static_cast<uint32_t>(v.fraction)};
        }
        default:
            break;
    }
    // Text and bytes, in pieces: the driver's reported sizes are no real limit.
    const bool binary = kind == ftBytes || kind == ftVarBytes || kind == ftBlob;
    char buf[8192];
    const size_t unit = binary ? 1 : sizeof(char16_t);
    const size_t room = binary ? sizeof buf : sizeof buf - sizeof(char16_t);
    std::string raw;
    for (;;) {
        const SQLRETURN rc =
            SQLGetData(stmt.Get(), col, binary ? SQL_C_BINARY : SQL_C_WCHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLGetData");
        if (ind == SQL_NULL_DATA) return {};
        const size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room
                               ? room / unit * unit
                               : static_cast<size_t>(ind);
        raw.append(buf, got);
        if (rc == SQL_SUCCESS) break;
    }
    if (binary) return TBytes{raw};
    return std::u16string(reinterpret_cast<const char16_t*>(raw.data()), raw.size() / unit);
}

}  // namespace

TOdbcRowWriter::TOdbcRowWriter(const OdbcConnection& connection, TWriteTarget target,
                               int timeoutSeconds)
    : connection_(connection), target_(std::move(target)), timeoutSeconds_(timeoutSeconds) {}

std::unique_ptr<TOdbcRowWriter> TOdbcRowWriter::Create(const OdbcConnection& connection,
                                                       std::vector<TFieldDef>& fields,
                                                       int timeoutSeconds,
                                                       const std::u16string& sql) {
    // A column under another column's name (an alias in a subquery, which some drivers report
    // as the base column) would take a change meant for the column it shows.
    if (!SelectsWholeRows(sql)) return nullptr;
    TWriteTarget target;
    bool found = false;
    for (const auto& f : fields) {
        if (f.BaseTable.empty() || f.BaseColumn.empty()) continue;
        if (f.Name != f.BaseColumn) return nullptr;
        if (!found) {
            target.Catalog = f.BaseCatalog;
            target.Schema = f.BaseSchema;
            target.Table = f.BaseTable;
            found = true;
        } else if (f.BaseTable != target.Table || f.BaseSchema != target.Schema ||
                   f.BaseCatalog != target.Catalog) {
            return nullptr;  // a join: which table a change belongs to is not ours to guess
        }
    }
    if (!found) return nullptr;
    // A column shown twice (a self-join, say) leaves open which one a change means.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = i + 1; j < fields.size(); ++j)
            if (!fields[i].BaseColumn.empty() && BelongsTo(fields[i], target) &&
                BelongsTo(fields[j], target) && fields[i].BaseColumn == fields[j].BaseColumn)
                return nullptr;
    try {
        target.Quote = connection.IdentifierQuote();
    } catch (const EDatabaseError&) {
        target.Quote = u"\"";  // the standard's, where the driver does not say
    }
    // The catalog names the table only where it stands for what a schema is elsewhere.
    try {
        if (connection.InfoUInt(SQL_SCHEMA_USAGE) != 0 ||
            (connection.InfoUInt(SQL_CATALOG_USAGE) & SQL_CU_DML_STATEMENTS) == 0)
            target.Catalog.clear();
    } catch (const EDatabaseError&) {
        target.Catalog.clear();
    }

    // The primary key, in key order; a key column missing from the result means no key.
    try {
        OdbcStatement stmt = connection.NewStatement();
        std::u16string catalog = target.Catalog, schema = target.Schema, table = target.Table;
        stmt.Check(SQLPrimaryKeysW(stmt.Get(), catalog.empty() ? nullptr : ado::W(catalog),
                                   catalog.empty() ? 0 : SQL_NTS,
                                   schema.empty() ? nullptr : ado::W(schema),
                                   schema.empty() ? 0 : SQL_NTS, ado::W(table), SQL_NTS),
                   "SQLPrimaryKeys");
        std::map<int, std::u16string> columns;
        while (true) {
            const SQLRETURN rc = SQLFetch(stmt.Get());
            if (rc == SQL_NO_DATA) break;
            if (!Succeeded(rc)) stmt.Fail("SQLPrimaryKeys");
            TValue name = GetValue(stmt, 4, ftWideString);
            TValue seq = GetValue(stmt, 5, ftInteger);
            if (IsNullValue(name)) continue;
            const std::u16string n = ado::DriverName(std::get<std::u16string>(name));
            const int number = IsNullValue(seq) ? static_cast<int>(columns.size()) + 1
                                                : static_cast<int>(std::get<int64_t>(seq));
            columns[number] = n;
        }
        for (const auto& column : columns) {
            const std::u16string& name = column.second;  // clang 14 captures no bindings
            auto it = std::find_if(fields.begin(), fields.end(), [&](const TFieldDef& f) {
                return BelongsTo(f, target) && f.BaseColumn == name;
            });
            if (it == fields.end()) {
                target.KeyFields.clear();
                break;
            }
            target.KeyFields.push_back(static_cast<int>(it - fields.begin()));
        }
    } catch (const EDatabaseError&) {
        // Without the catalog every comparable column locates the row; the one-row check stays.
        target.KeyFields.clear();
    }

    std::u16string dbms;
    try {
        dbms = connection.InfoString(SQL_DBMS_NAME);
    } catch (const EDatabaseError&) {
    }
    const bool sqlite = dbms.find(u"SQLite") != std::u16string::npos;
    const bool postgres = dbms.find(u"PostgreSQL") != std::u16string::npos;
    // SQLite keeps dates and times as text in whatever form they were written; psqlODBC hands
    // over a BC date without its era and a timestamp 'infinity' as 9999-12-31 23:59:59.
    target.CompareDateTimes = !sqlite && !postgres;
    // SQLite has no FOR UPDATE; its write transaction locks the whole file from BEGIN IMMEDIATE.
    target.LockRows = !sqlite;
    // MariaDB counts the rows an UPDATE changed, not those it found.
    const bool mariadb = dbms.find(u"MariaDB") != std::u16string::npos ||
                         dbms.find(u"MySQL") != std::u16string::npos;
    target.RowCountMatches = !mariadb;
    // MariaDB has INSERT ... RETURNING since 10.5.
    target.ReadInserted = postgres || mariadb ? TWriteTarget::InsertReadBack::Returning
                          : sqlite            ? TWriteTarget::InsertReadBack::RowId
                                              : TWriteTarget::InsertReadBack::None;

    for (auto& f : fields)
        if (!BelongsTo(f, target)) f.ReadOnly = true;
    auto writer = std::unique_ptr<TOdbcRowWriter>(
        new TOdbcRowWriter(connection, std::move(target), timeoutSeconds));
    writer->dbms_ = std::move(dbms);
    writer->beginImmediate_ = sqlite;
    return writer;
}

SQLLEN TOdbcRowWriter::ExecuteWrite(const TSqlStatement& s, const std::vector<TFieldDef>& fields) {
    if (trace_) trace_(s.Sql);
    OdbcStatement stmt = connection_.NewStatement();
    SetTimeout(stmt, timeoutSeconds_);
    std::vector<ParamBuffer> buffers;
    Execute(stmt, s, fields, buffers);
    SQLLEN rows = -1;
    stmt.Check(SQLRowCount(stmt.Get(), &rows), "SQLRowCount");
    return rows;
}

ado::FetchedResult TOdbcRowWriter::Fetch(const TSqlStatement& s,
                                         const std::vector<TFieldDef>& fields) {
    if (trace_) trace_(s.Sql);
    std::vector<ParamBuffer> buffers(s.Params.size());
    return ado::ExecuteAndFetch(connection_, s.Sql, timeoutSeconds_, [&](const OdbcStatement& st) {
        for (size_t i = 0; i < s.Params.size(); ++i)
            BindParam(st, static_cast<SQLUSMALLINT>(i + 1),
                      fields[static_cast<size_t>(s.Params[i].Field)], s.Params[i].Value,
                      buffers[i]);
    });
}

bool TOdbcRowWriter::RowOf(const ado::FetchedResult& result, int row,
                           const std::vector<TFieldDef>& fields,
                           std::vector<TValue>* values) const {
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

void TOdbcRowWriter::CheckUnchanged(const std::vector<TFieldDef>& fields,
                                    const std::vector<TValue>& original,
                                    const std::vector<bool>& compare) {
    const ado::FetchedResult found =
        Fetch(BuildLocateStatement(target_, fields, original, true), fields);
    // None: changed or deleted meanwhile. More than one: repeated rows of a table without a key,
    // which a single change must not all receive. Told before anything is written, so that no
    // rollback is needed to undo it.
    if (found.snapshot->RowCount() != 1) throw EDatabaseError(kRowNotLocatedMessage);
    std::vector<TValue> now = original;
    if (!RowOf(found, 0, fields, &now)) throw EDatabaseError(kRowNotLocatedMessage);
    for (size_t i = 0; i < fields.size(); ++i)
        if (compare[i] && BelongsTo(fields[i], target_) && !SameValue(original[i], now[i]))
            throw EDatabaseError(kRowNotLocatedMessage);
}

// Whether a row count of 0 is the driver's count of changed rows for a row found: only where
// the driver counts so and every value set is the one the row holds (as read and compared).
bool TOdbcRowWriter::SetsHeldValues(const std::vector<TFieldDef>& fields,
                                    const std::vector<TValue>& original,
                                    const std::vector<TValue>& values,
                                    const std::vector<bool>& changed) const {
    if (target_.RowCountMatches) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (changed[i] && BelongsTo(fields[i], target_) && !(original[i] == values[i]))
            return false;
    return true;
}

std::vector<TValue> TOdbcRowWriter::Update(const std::vector<TFieldDef>& fields,
                                           const std::vector<TValue>& original,
                                           const std::vector<TValue>& values,
                                           const std::vector<bool>& changed) {
    const TSqlStatement s = BuildUpdateStatement(target_, fields, original, values, changed);
    if (s.Sql.empty()) return values;
    // Keyed, the changed columns must still hold what was read; keyless, every column, since
    // they are all that tell this row from another.
    const bool keyed = KeyLocates(target_, fields, original);
    std::vector<bool> compare(fields.size(), !keyed);
    if (keyed)
        for (size_t i = 0; i < fields.size(); ++i) compare[i] = changed[i];
    {
        WriteTransaction tx(connection_, beginImmediate_);
        CheckUnchanged(fields, original, compare);
        const SQLLEN rows = ExecuteWrite(s, fields);
        // The row was found and locked: anything but one row is another client's doing, or a
        // driver that counts only rows whose values changed.
        if (rows > 1 || rows < 0 ||
            (rows == 0 && !SetsHeldValues(fields, original, values, changed)))
            throw EDatabaseError(kRowNotLocatedMessage);
        tx.Commit();
    }
    return ReadBack(fields, values);
}

TStoredRow TOdbcRowWriter::Insert(const std::vector<TFieldDef>& fields,
                                  const std::vector<TValue>& values,
                                  const std::vector<bool>& changed) {
    const TSqlStatement s = BuildInsertStatement(target_, fields, values, changed);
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
    if (target_.ReadInserted == TWriteTarget::InsertReadBack::Returning) {
        WriteTransaction tx(connection_, beginImmediate_);
        const ado::FetchedResult stored = Fetch(s, fields);
        if (stored.snapshot->RowCount() != 1) throw EDatabaseError(kRowNotLocatedMessage);
        const bool known = RowOf(stored, 0, fields, &row);
        tx.Commit();
        return {row, known || !leftOut};
    }
    {
        WriteTransaction tx(connection_, beginImmediate_);
        if (ExecuteWrite(s, fields) != 1) throw EDatabaseError(kRowNotLocatedMessage);
        tx.Commit();
    }
    // After the commit: a failing look-up inside the transaction could make the commit a
    // rollback. last_insert_rowid, IDENTITY_VAL_LOCAL and LAST_INSERT_ID are the session's own.
    if (target_.ReadInserted == TWriteTarget::InsertReadBack::RowId) {
        try {
            const ado::FetchedResult stored =
                Fetch(BuildSelectInsertedStatement(target_, fields), fields);
            if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row))
                return {row, true};
        } catch (const EDatabaseError&) {
            // A table without rowid: by its key below, if it has one.
        }
    }
    if (target_.KeyFields.size() == 1) {
        const auto k = static_cast<size_t>(target_.KeyFields[0]);
        if (IsNullValue(row[k]) && fields[k].AutoIncrement) GeneratedKey(&row[k]);
    }
    const TSqlStatement byKey = BuildSelectRowStatement(target_, fields, row);
    if (!byKey.Sql.empty()) {
        try {
            const ado::FetchedResult stored = Fetch(byKey, fields);
            if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row))
                return {row, true};
        } catch (const EDatabaseError&) {
        }
    }
    return {row, !leftOut};
}

void TOdbcRowWriter::Delete(const std::vector<TFieldDef>& fields,
                            const std::vector<TValue>& original) {
    const TSqlStatement s = BuildDeleteStatement(target_, fields, original);
    WriteTransaction tx(connection_, beginImmediate_);
    // A row changed meanwhile in any column is not deleted.
    CheckUnchanged(fields, original, std::vector<bool>(fields.size(), true));
    if (ExecuteWrite(s, fields) != 1) throw EDatabaseError(kRowNotLocatedMessage);
    tx.Commit();
}

bool TOdbcRowWriter::GeneratedKey(TValue* value) {
    const bool db2 = dbms_.find(u"DB2") != std::u16string::npos;
    if (!db2 && dbms_.find(u"MariaDB") == std::u16string::npos &&
        dbms_.find(u"MySQL") == std::u16string::npos)
        return false;
    try {
        OdbcStatement stmt = connection_.NewStatement();
        const TSqlStatement s{
            db2 ? u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" : u"SELECT LAST_INSERT_ID()",
            {}};
        std::vector<ParamBuffer> buffers;
        Execute(stmt, s, {}, buffers);
        if (!Succeeded(SQLFetch(stmt.Get()))) return false;
        TValue v = GetValue(stmt, 1, ftLargeint);
        if (IsNullValue(v)) return false;
        *value = v;
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

std::vector<TValue> TOdbcRowWriter::ReadBack(const std::vector<TFieldDef>& fields,
                                             std::vector<TValue> values) {
    // Only by the key: without one, another row might answer for this one.
    const TSqlStatement s = BuildSelectRowStatement(target_, fields, values);
    if (s.Sql.empty()) return values;
    try {
        const ado::FetchedResult stored = Fetch(s, fields);
        std::vector<TValue> row = values;
        if (stored.snapshot->RowCount() == 1 && RowOf(stored, 0, fields, &row)) return row;
    } catch (const EDatabaseError&) {
        // The write is committed; showing what was written is the best left.
    }
    return values;
}
