/*
 * Writes changes to single rows of a fetched result back to the one table they came from, then
 * re-reads the row. Create settles the table, key and quoting from the field definitions and the
 * driver, or returns null when no single table fits. Update, Insert and Delete run a parameterised
 * statement through ExecuteOne inside a WriteTransaction and commit only if exactly one row was
 * affected. Update and Insert finish with ReadBack after the commit, so a failing re-read cannot
 * undo the write. BindParam and GetValue convert between TValue and the ODBC C types in the two
 * directions.
 */
#include "ado/OdbcRowWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "ado/Errors.h"
#include "ado/Odbc.h"
#include "ado/OdbcFetch.h"

using ado::OdbcConnection;
using ado::OdbcStatement;
using ado::Succeeded;

// ExecuteOne throws this for every affected-row count other than one, including a count of -1 from
// a driver that cannot tell.
const char* const kRowNotLocatedMessage =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";

namespace {

// Turns autocommit off for one write and rolls back unless committed; autocommit is back on
// afterwards in every case.
class WriteTransaction {
  public:
    // With autocommit off the next statement opens a transaction implicitly. If the check throws,
    // the object was never built, so the destructor does not run.
    explicit WriteTransaction(const OdbcConnection& c) : c_(c) {
        c_.Check(
            SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
            "SQLSetConnectAttr");
    }
    // The rollback must come first: ODBC commits an open transaction when autocommit is switched
    // back on. Results are ignored because this may run while an exception is unwinding, when a
    // second throw would end the program.
    ~WriteTransaction() {
        if (!done_) SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_ROLLBACK);
        SQLSetConnectAttrW(c_.Get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    }
    // A copy would end the same transaction a second time and switch autocommit on too early.
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit() {
        // A failed commit throws before done_ is set, so the destructor still rolls back.
        c_.Check(SQLEndTran(SQL_HANDLE_DBC, c_.Get(), SQL_COMMIT), "");
        done_ = true;
    }

  private:
    const OdbcConnection& c_;
    bool done_ = false;
};

// The SQL type a value of a field is bound as: the one the column was described with.
SQLSMALLINT SqlTypeOf(const TFieldDef& def) {
    // 0 is ODBC's SQL_UNKNOWN_TYPE, so it counts as not described and the field kind decides
    // instead.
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

// "-12.5": a decimal as text, without trailing zeros; *digits receives the decimals written.
std::string DecimalText(const TBcd& v, SQLSMALLINT* digits) {
    // Negating in unsigned arithmetic gives the right magnitude even for the most negative 64-bit
    // value, where signed negation would overflow.
    const uint64_t mag =
        v.scaled < 0 ? 0 - static_cast<uint64_t>(v.scaled) : static_cast<uint64_t>(v.scaled);
    // The value is scaled by 10000: -125000 gives magnitude 125000, whole part 12 and remainder
    // 5000, which ends as "-12.5" with *digits 1.
    std::string out = std::to_string(mag / 10000);
    char frac[8];
    // Padding to four digits keeps leading zeros: 120500 leaves 500, written "0500" and trimmed to
    // "05", so the result is 12.05 and not 12.5.
    std::snprintf(frac, sizeof frac, "%04u", static_cast<unsigned>(mag % 10000));
    std::string f = frac;
    while (!f.empty() && f.back() == '0') f.pop_back();
    if (!f.empty()) out += "." + f;
    *digits = static_cast<SQLSMALLINT>(f.size());
    // The sign comes from the scaled value because the whole part can be zero: -5000 has to become
    // "-0.5".
    return (v.scaled < 0 ? "-" : "") + out;
}

// Storage for the values of one statement's parameters while it runs.
struct ParamBuffer {
    // BindParam fills one of these members according to the value's type, besides the indicator;
    // text takes strings, bytes takes both decimals and binary data.
    std::u16string text;
    std::string bytes;
    int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    // Length in bytes for text, decimals and binary, or SQL_NULL_DATA for null. It stays 0 for the
    // fixed-size C types, whose length the driver knows.
    SQLLEN indicator = 0;
};

// Copies value into b and binds parameter number, counted from 1, to that copy. The C type follows
// the value held, the SQL type follows the field, and the driver converts between them.
// SQLBindParameter stores addresses and the data is read at execution, so b must neither move nor
// change until then.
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
        // The indicator alone makes the parameter null. The size is still kept at 1 or more
        // because drivers can reject 0 for character and binary types.
        columnSize = def.Size > 0 ? static_cast<SQLULEN>(def.Size) : 1;
        data = b.text.data();
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        b.integer = *i;
        cType = SQL_C_SBIGINT;
        data = &b.integer;
    } else if (const auto* f = std::get_if<double>(&value)) {
        b.real = *f;
        cType = SQL_C_DOUBLE;
        // Decimal digits a double holds reliably, which is ODBC's column size for SQL_DOUBLE.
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
        // The text length also counts sign and point, so it is an upper bound on the digits:
        // "-12.5" in a field of precision 4 gives 5.
        columnSize =
            std::max<SQLULEN>(static_cast<SQLULEN>(std::max(def.Precision, 1)), b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    } else if (const auto* d = std::get_if<TDate>(&value)) {
        b.date = {d->year, d->month, d->day};
        cType = SQL_C_TYPE_DATE;
        // Characters in yyyy-mm-dd; the time below has 8 for hh:mm:ss.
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
        // The fraction is in nanoseconds, and digits must be enough to hold it. Half a second,
        // 500000000, divides by 1000 and gets 6 digits and size 26; a fraction of 123 needs 9
        // digits and size 29; a whole second gets 0 and 19.
        digits = s->fraction == 0 ? 0 : s->fraction % 1000 == 0 ? 6 : 9;
        columnSize = static_cast<SQLULEN>(digits == 0 ? 19 : 20 + digits);
        data = &b.stamp;
    } else if (const auto* text = std::get_if<std::u16string>(&value)) {
        b.text = *text;
        // The column size counts characters while the buffer length counts bytes: "ab" gives 2 and
        // 4. An empty string gets size 1 but indicator 0, so it arrives empty and not null.
        columnSize = std::max<SQLULEN>(1, b.text.size());
        data = b.text.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.text.size() * sizeof(char16_t));
    } else if (const auto* bytes = std::get_if<TBytes>(&value)) {
        b.bytes = bytes->data;
        cType = SQL_C_BINARY;
        // Empty data is handled as for text: size 1, indicator 0.
        columnSize = std::max<SQLULEN>(1, b.bytes.size());
        data = b.bytes.data();
        bufferLength = b.indicator = static_cast<SQLLEN>(b.bytes.size());
    }
    stmt.Check(SQLBindParameter(stmt.Get(), number, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                digits, data, bufferLength, &b.indicator),
               "SQLBindParameter");
}

void SetTimeout(const OdbcStatement& stmt, int seconds) {
    // Zero or less leaves the driver's default in force. The attribute has to be set before the
    // statement is executed.
    if (seconds <= 0) return;
    // A driver that does not support it keeps running without one.
    SQLSetStmtAttrW(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

// Runs s with its parameters bound; throws the driver's diagnostics on failure. buffers must
// live as long as the statement is used.
void Execute(const OdbcStatement& stmt, const TSqlStatement& s,
             const std::vector<TFieldDef>& fields, std::vector<ParamBuffer>& buffers) {
    // All buffers are created before the first bind. Growing the vector inside the loop would move
    // them and leave the driver with dangling addresses, including those of short strings stored
    // inside the object.
    buffers.assign(s.Params.size(), ParamBuffer{});
    // Each parameter names its field by position in fields, which must be the list the statement
    // was built for. ODBC numbers parameters from 1, hence i + 1.
    for (size_t i = 0; i < s.Params.size(); ++i)
        BindParam(stmt, static_cast<SQLUSMALLINT>(i + 1),
                  fields[static_cast<size_t>(s.Params[i].Field)], s.Params[i].Value, buffers[i]);
    const SQLRETURN rc = SQLExecDirectW(stmt.Get(), ado::W(s.Sql), SQL_NTS);
    // ODBC 3 returns SQL_NO_DATA for an update or delete that matched no row. Letting it pass
    // allows ExecuteOne to report the row as not located instead of raising a driver error.
    if (!Succeeded(rc) && rc != SQL_NO_DATA) stmt.Fail("");
}

// Reads column col of the current row as a value of kind.
TValue GetValue(const OdbcStatement& stmt, SQLUSMALLINT col, TFieldType kind) {
    SQLLEN ind = 0;
    // Fetches a value that fits one call and returns false for null. Callers pass length 0 for
    // fixed-size types, where the driver ignores it.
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
            // Read as text, the way BindParam sends decimals, so no binary floating point comes
            // between. ParseDecimalText rounds to four decimals: "1.00005" becomes 1.0001.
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
    // The driver ends each piece of wide text with a null character, so 8190 of the 8192 bytes
    // carry data; binary pieces have no terminator.
    const size_t room = binary ? sizeof buf : sizeof buf - sizeof(char16_t);
    std::string raw;
    // Repeated SQLGetData calls on one column continue where the last one stopped. Success with
    // info means more is left, plain success marks the last piece, and SQL_NO_DATA says everything
    // was already taken.
    for (;;) {
        const SQLRETURN rc =
            SQLGetData(stmt.Get(), col, binary ? SQL_C_BINARY : SQL_C_WCHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) stmt.Fail("SQLGetData");
        if (ind == SQL_NULL_DATA) return {};
        // The indicator tells what was left before this call, not what landed in buf. Text of
        // 20000 bytes reports 20000, 11810 and 3620, from which 8190, 8190 and 3620 bytes are
        // taken.
        const size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room
                               ? room / unit * unit
                               : static_cast<size_t>(ind);
        raw.append(buf, got);
        if (rc == SQL_SUCCESS) break;
    }
    if (binary) return TBytes{raw};
    // A value of length zero ends here as an empty string, distinct from the null returned inside
    // the loop.
    return std::u16string(reinterpret_cast<const char16_t*>(raw.data()), raw.size() / unit);
}

}  // namespace

TOdbcRowWriter::TOdbcRowWriter(const OdbcConnection& connection, TWriteTarget target,
                               int timeoutSeconds)
    : connection_(connection), target_(std::move(target)), timeoutSeconds_(timeoutSeconds) {}

// Returns null when the result cannot be written back. Otherwise it marks the fields outside the
// target read-only in the caller's list. KeyFields holds positions in that list, so later calls
// must pass the fields in the same order.
std::unique_ptr<TOdbcRowWriter> TOdbcRowWriter::Create(const OdbcConnection& connection,
                                                       std::vector<TFieldDef>& fields,
                                                       int timeoutSeconds) {
    TWriteTarget target;
    bool found = false;
    for (const auto& f : fields) {
        // Columns without a known origin, such as expressions, have no say in which table is the
        // target.
        if (f.BaseTable.empty() || f.BaseColumn.empty()) continue;
        if (!found) {
            target.Schema = f.BaseSchema;
            target.Table = f.BaseTable;
            found = true;
        } else if (f.BaseTable != target.Table || f.BaseSchema != target.Schema) {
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

    // The primary key, in key order; a key column missing from the result means no key.
    try {
        OdbcStatement stmt = connection.NewStatement();
        std::u16string schema = target.Schema, table = target.Table;
        // A null schema leaves the search unrestricted, whereas an empty string would ask for
        // tables that have no schema.
        stmt.Check(
            SQLPrimaryKeysW(stmt.Get(), nullptr, 0, schema.empty() ? nullptr : ado::W(schema),
                            schema.empty() ? 0 : SQL_NTS, ado::W(table), SQL_NTS),
            "SQLPrimaryKeys");
        // Keyed by the column's position in the key, so iteration gives key order however the rows
        // arrive.
        std::map<int, std::u16string> columns;
        while (true) {
            const SQLRETURN rc = SQLFetch(stmt.Get());
            if (rc == SQL_NO_DATA) break;
            if (!Succeeded(rc)) stmt.Fail("SQLPrimaryKeys");
            // Columns 4 and 5 of the catalog result are the column name and its position in the
            // key. They are read in ascending order because many drivers allow SQLGetData no
            // other.
            TValue name = GetValue(stmt, 4, ftWideString);
            TValue seq = GetValue(stmt, 5, ftInteger);
            if (IsNullValue(name)) continue;
            // Without a reported position the order of arrival counts: with two columns stored,
            // the next becomes 3.
            const int n = IsNullValue(seq) ? static_cast<int>(columns.size()) + 1
                                           : static_cast<int>(std::get<int64_t>(seq));
            columns[n] = std::get<std::u16string>(name);
        }
        for (const auto& column : columns) {
            const std::u16string& name = column.second;  // clang 14 captures no bindings
            auto it = std::find_if(fields.begin(), fields.end(), [&](const TFieldDef& f) {
                return BelongsTo(f, target) && f.BaseColumn == name;
            });
            if (it == fields.end()) {
                // Part of a composite key can match several rows, so the columns already collected
                // are dropped too.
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
        // If the driver does not tell, the name stays empty: dates and times are then compared,
        // and GeneratedKey finds no query to use.
        dbms = connection.InfoString(SQL_DBMS_NAME);
    } catch (const EDatabaseError&) {
    }
    // SQLite keeps dates and times as text in whatever form they were written.
    target.CompareDateTimes = dbms.find(u"SQLite") == std::u16string::npos;

    for (auto& f : fields)
        if (!BelongsTo(f, target)) f.ReadOnly = true;
    auto writer = std::unique_ptr<TOdbcRowWriter>(
        new TOdbcRowWriter(connection, std::move(target), timeoutSeconds));
    writer->dbms_ = std::move(dbms);
    return writer;
}

// Runs one change and throws unless it affected exactly one row. The caller must hold an open
// WriteTransaction, since its rollback on the throw is what undoes a change that hit several rows.
void TOdbcRowWriter::ExecuteOne(const TSqlStatement& s, const std::vector<TFieldDef>& fields) {
    // Called before execution, so failing statements are traced too; parameter values are not
    // passed on.
    if (trace_) trace_(s.Sql);
    OdbcStatement stmt = connection_.NewStatement();
    SetTimeout(stmt, timeoutSeconds_);
    std::vector<ParamBuffer> buffers;
    Execute(stmt, s, fields, buffers);
    SQLLEN rows = -1;
    stmt.Check(SQLRowCount(stmt.Get(), &rows), "SQLRowCount");
    // No row: changed or deleted meanwhile. More than one: repeated rows of a table without a
    // key, which a single change must not all receive.
    if (rows != 1) throw EDatabaseError(kRowNotLocatedMessage);
}

std::vector<TValue> TOdbcRowWriter::Update(const std::vector<TFieldDef>& fields,
                                           const std::vector<TValue>& original,
                                           const std::vector<TValue>& values,
                                           const std::vector<bool>& changed) {
    const TSqlStatement s = BuildUpdateStatement(target_, fields, original, values, changed);
    // No SQL means nothing to write, so no transaction is opened and the values go back unchanged.
    if (s.Sql.empty()) return values;
    WriteTransaction tx(connection_);
    ExecuteOne(s, fields);
    tx.Commit();
    // tx is still in scope, so this read runs with autocommit off; the destructor then skips the
    // rollback because the commit is done.
    return ReadBack(fields, values);
}

std::vector<TValue> TOdbcRowWriter::Insert(const std::vector<TFieldDef>& fields,
                                           const std::vector<TValue>& values,
                                           const std::vector<bool>& changed) {
    const TSqlStatement s = BuildInsertStatement(target_, fields, values, changed);
    std::vector<TValue> row = values;
    {
        // The block ends the transaction scope early, so autocommit is on again before the key
        // look-up and the re-read.
        WriteTransaction tx(connection_);
        ExecuteOne(s, fields);
        tx.Commit();
    }
    // Columns left out of the insert hold what the database gave them, not what we had.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!changed[i] || fields[i].AutoIncrement) row[i] = TValue{};
    // After the commit: a failing look-up inside the transaction could make the commit a
    // rollback. currval and last_insert_rowid are the session's own and outlive it.
    if (target_.KeyFields.size() == 1) {
        const auto k = static_cast<size_t>(target_.KeyFields[0]);
        // A false result is ignored: the key stays null and the committed insert stands.
        if (IsNullValue(row[k]) && fields[k].AutoIncrement) GeneratedKey(fields[k], &row[k]);
    }
    return ReadBack(fields, std::move(row));
}

void TOdbcRowWriter::Delete(const std::vector<TFieldDef>& fields,
                            const std::vector<TValue>& original) {
    // original supplies the values that locate the row. Nothing is read back, as the row is gone
    // after the commit.
    const TSqlStatement s = BuildDeleteStatement(target_, fields, original);
    WriteTransaction tx(connection_);
    ExecuteOne(s, fields);
    tx.Commit();
}

// Asks the database for the key it generated for the row just inserted. It must use the connection
// of that insert, before another insert there replaces the remembered value. Returns false and
// leaves *value alone for other databases, an empty or null answer, or an error.
bool TOdbcRowWriter::GeneratedKey(const TFieldDef& key, TValue* value) {
    TSqlStatement s;
    // Execute takes each parameter's SQL type from a field, so these two describe the arguments of
    // the currval query as wide text.
    std::vector<TFieldDef> fields(2);
    fields[0].DataType = fields[1].DataType = ftWideString;
    if (dbms_.find(u"PostgreSQL") != std::u16string::npos) {
        // The sequence of this very column, not whichever one was used last.
        s.Sql = u"SELECT currval(pg_get_serial_sequence(?, ?))";
        // pg_get_serial_sequence parses its first argument as an identifier and would fold
        // unquoted names to lower case, so table and schema are quoted: "sales"."Order". The
        // column argument is taken literally and stays unquoted.
        std::u16string table = QuoteIdentifier(target_.Table, u"\"");
        if (!target_.Schema.empty()) table = QuoteIdentifier(target_.Schema, u"\"") + u"." + table;
        s.Params = {{0, table}, {1, key.BaseColumn}};
    } else if (dbms_.find(u"SQLite") != std::u16string::npos) {
        s.Sql = u"SELECT last_insert_rowid()";
    } else if (dbms_.find(u"DB2") != std::u16string::npos) {
        // Db2 requires a FROM clause; this catalog table has exactly one row.
        s.Sql = u"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1";
    } else {
        return false;
    }
    try {
        OdbcStatement stmt = connection_.NewStatement();
        std::vector<ParamBuffer> buffers;
        Execute(stmt, s, fields, buffers);
        if (!Succeeded(SQLFetch(stmt.Get()))) return false;
        TValue v = GetValue(stmt, 1, ftLargeint);
        if (IsNullValue(v)) return false;
        *value = v;
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Returns the row as the database now holds it, with defaults and trigger results. values both
// locates the row and is the answer whenever reading fails.
std::vector<TValue> TOdbcRowWriter::ReadBack(const std::vector<TFieldDef>& fields,
                                             std::vector<TValue> values) {
    const TSqlStatement s = BuildSelectRowStatement(target_, fields, values);
    if (s.Sql.empty()) return values;
    try {
        if (trace_) trace_(s.Sql);
        OdbcStatement stmt = connection_.NewStatement();
        SetTimeout(stmt, timeoutSeconds_);
        std::vector<ParamBuffer> buffers;
        Execute(stmt, s, fields, buffers);
        if (!Succeeded(SQLFetch(stmt.Get()))) return values;
        // Starting from a copy keeps the values of fields outside the target, and a failure
        // halfway through leaves values intact for the handler.
        std::vector<TValue> row = values;
        // Advances only for fields of the target, so the select must list exactly those in field
        // order. With a computed field between two table columns, result columns 1 and 2 go to
        // row[0] and row[2].
        SQLUSMALLINT col = 1;
        for (size_t i = 0; i < fields.size(); ++i)
            if (BelongsTo(fields[i], target_)) row[i] = GetValue(stmt, col++, fields[i].DataType);
        return row;
    } catch (const EDatabaseError&) {
        // The write is committed; showing what was written is the best left.
        return values;
    }
}
