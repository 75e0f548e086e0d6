/*
 * Owns ODBC's C handles in objects and turns failed return codes into EDatabaseError. An
 * environment comes first, then a connection that takes over an already connected handle with a
 * share of the environment, then statements allocated on it. While it is built, the connection
 * questions the driver and derives its traits; statements point to these, and they choose between
 * wide and narrow (UTF-8) entry points. DriverConnect, ExecDirect, PrimaryKeys and Columns return
 * the raw code, to be checked before another call on the same handle replaces its diagnostics.
 */
#include "ado/odbc/Odbc.h"

#include <algorithm>
#include <clocale>
#include <functional>

#include "ado/odbc/ConnectRoad.h"
#include "text/Cp950.h"

namespace ado::odbc {

std::string Scrub(std::string text, const Secrets& secrets) {
    for (const std::string& secret : secrets) {
        // An empty secret would be found at every position, and the loop below would never end.
        if (secret.empty()) continue;
        // The search goes on behind the three stars just written, so a secret that is itself a
        // star does not match its own replacement: "a*b" becomes "a***b" and the search resumes at
        // "b".
        for (size_t pos = text.find(secret); pos != std::string::npos;
             pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    }
    return text;
}

// Joins the records of handle behind context, as in "SQLSetPos: [state] text; [state] text". The
// error carries the state and native code of the first record. With no record the message is
// context alone, or a fixed sentence if that is empty too.
EDatabaseError DiagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context,
                               const Secrets& secrets) {
    std::string message(context);
    std::string firstState;
    SQLINTEGER firstNative = 0;
    std::vector<std::string> records;
    if (handle != SQL_NULL_HANDLE) {
        for (SQLSMALLINT i = 1;; ++i) {
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            // Asked without a buffer first, for the length of the text in characters; the second
            // call then reads it into a buffer with one more for the terminator.
            SQLRETURN rc =
                SQLGetDiagRecW(handleType, handle, i, state, &native, nullptr, 0, &length);
            if (!Succeeded(rc)) break;
            std::vector<SQLWCHAR> buffer(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, buffer.data(),
                                static_cast<SQLSMALLINT>(buffer.size()), &length);
            if (!Succeeded(rc)) break;
            const std::string st =
                text::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(state), 5));
            // The second call reports its own length, so it is held to what the buffer can
            // contain.
            const size_t n = std::min(static_cast<size_t>(length), buffer.size() - 1);
            const std::string text = text::Utf16ToUtf8(
                std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n));
            if (firstState.empty()) {
                firstState = st;
                firstNative = native;
            }
            // Drivers and the driver manager may each post the same record.
            const std::string record = "[" + st + "] " + text;
            if (std::find(records.begin(), records.end(), record) != records.end()) continue;
            records.push_back(record);
            // A message still as long as context has no record yet and takes a colon; later
            // records are set apart by semicolons.
            if (!message.empty()) message += message.size() == context.size() ? ": " : "; ";
            message += record;
        }
    }
    if (message.empty()) message = "The driver reported an error without a diagnostic record.";
    // Scrubbed as a whole at the end, so context and the driver's texts are both covered.
    return EDatabaseError(Scrub(std::move(message), secrets), firstState, firstNative);
}

SQLRETURN DriverConnect(SQLHDBC dbc, const std::u16string& connectionString) {
    // The driver is not connected yet: its library's traits tell whether it has wide entry points.
    if (WideReadsAsComposed(connectionString) &&
        !TraitsOfLibrary(text::Utf8ToUtf16(DriverLibraryOf(connectionString))).narrowEntryPoints) {
        std::u16string wide = connectionString;
        // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog: a string that lacks
        // something it needs fails instead.
        const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, WideArg(wide), SQL_NTS, nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT);
        std::fill(wide.begin(), wide.end(), u'\0');
        return rc;
    }
    std::string narrow = text::Utf16ToUtf8(connectionString);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(narrow.data()),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    std::fill(narrow.begin(), narrow.end(), '\0');
    return rc;
}

// When the allocation fails there is no new handle to ask, so the diagnostics are read from the
// parent: the connection for a statement, the environment for a connection. An environment has no
// parent and gets a fixed message.
OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    SQLHANDLE h = SQL_NULL_HANDLE;
    SQLRETURN rc = SQLAllocHandle(type, parent, &h);
    if (!Succeeded(rc)) {
        if (parent != SQL_NULL_HANDLE) {
            const SQLSMALLINT parentType =
                type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
            throw DiagnosticError(parentType, parent, "Cannot allocate an ODBC handle");
        }
        throw EDatabaseError("Cannot allocate the ODBC environment.", "HY001");
    }
    handle_ = h;
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
    // Without this test a self-assignment would free the handle and keep nothing.
    if (this != &other) {
        Reset();
        type_ = other.type_;
        handle_ = other.Release();
    }
    return *this;
}

// Gives up ownership without freeing: the caller must free the handle or hand it on.
SQLHANDLE OdbcHandle::Release() noexcept {
    SQLHANDLE h = handle_;
    handle_ = SQL_NULL_HANDLE;
    return h;
}

void OdbcHandle::Reset() noexcept {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    // Cleared so that a second Reset does not free the handle twice.
    handle_ = SQL_NULL_HANDLE;
}

OdbcEnvironment::OdbcEnvironment()
    : handle_(std::make_shared<OdbcHandle>(SQL_HANDLE_ENV, SQLHANDLE{})) {
    // ODBC wants the version declared before a connection is allocated on the environment.
    SQLRETURN rc = SQLSetEnvAttr(handle_->Get(), SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(rc))
        throw DiagnosticError(SQL_HANDLE_ENV, handle_->Get(), "Cannot set up the ODBC environment");
}

// Secrets and traits are kept as pointers into what the connection hands out, so the connection
// must outlive the statement. Disconnecting also frees the statement handles allocated on it.
OdbcStatement::OdbcStatement(const OdbcConnection& connection)
    : handle_(SQL_HANDLE_STMT, connection.Get()),
      secrets_(&connection.SecretsToScrub()),
      traits_(&connection.Traits()) {}

// The text goes with SQL_NTS, so the driver reads it up to its first zero.
SQLRETURN ExecDirect(const OdbcStatement& stmt, const std::u16string& sql) {
    if (!stmt.Traits().narrowEntryPoints) return SQLExecDirectW(stmt.Get(), WideArg(sql), SQL_NTS);
    std::string utf8 = text::Utf16ToUtf8(sql);
    return SQLExecDirect(stmt.Get(), reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
}

namespace {

// Calls a catalog function on catalog, schema and table through the entry points the driver
// takes, as ExecDirect hands a statement text; an empty part is not given. call receives the
// three parts as pointer and length each: wide, or narrow (UTF-8).
template <class Wide, class Narrow>
SQLRETURN CatalogCall(const OdbcStatement& stmt, const std::u16string& catalog,
                      const std::u16string& schema, const std::u16string& table, Wide wide,
                      Narrow narrow) {
    // Takes the strings by value: the pointers made by arg point into these copies, which live
    // until call returns. With an empty catalog, call receives nullptr and 0, then schema and
    // table each with SQL_NTS; table is passed even when empty.
    auto parts = [](auto call, auto c, auto s, auto t, auto arg) {
        return call(c.empty() ? nullptr : arg(c), c.empty() ? 0 : SQL_NTS,
                    s.empty() ? nullptr : arg(s), s.empty() ? 0 : SQL_NTS, arg(t), SQL_NTS);
    };
    if (!stmt.Traits().narrowEntryPoints)
        return parts(wide, catalog, schema, table, [](std::u16string& v) { return WideArg(v); });
    return parts(narrow, text::Utf16ToUtf8(catalog), text::Utf16ToUtf8(schema),
                 text::Utf16ToUtf8(table),
                 [](std::string& v) { return reinterpret_cast<SQLCHAR*>(v.data()); });
}

}  // namespace

SQLRETURN PrimaryKeys(const OdbcStatement& stmt, const std::u16string& catalog,
                      const std::u16string& schema, const std::u16string& table) {
    return CatalogCall(
        stmt, catalog, schema, table,
        [&](auto... parts) { return SQLPrimaryKeysW(stmt.Get(), parts...); },
        [&](auto... parts) { return SQLPrimaryKeys(stmt.Get(), parts...); });
}

// The last two arguments name no column, so the result lists them all. ODBC reads schema and table
// as search patterns here, where _ and % are wildcards, unlike in PrimaryKeys.
SQLRETURN Columns(const OdbcStatement& stmt, const std::u16string& catalog,
                  const std::u16string& schema, const std::u16string& table) {
    return CatalogCall(
        stmt, catalog, schema, table,
        [&](auto... parts) { return SQLColumnsW(stmt.Get(), parts..., nullptr, 0); },
        [&](auto... parts) { return SQLColumns(stmt.Get(), parts..., nullptr, 0); });
}

void OdbcStatement::Check(SQLRETURN rc, std::string_view context) const {
    if (!Succeeded(rc)) Fail(context);
}

// Always throws; for a caller that has judged the return code itself.
void OdbcStatement::Fail(std::string_view context) const {
    throw DiagnosticError(SQL_HANDLE_STMT, handle_.Get(), context, *secrets_);
}

OdbcConnection::~OdbcConnection() {
    // Must precede the freeing of the handle by its own destructor, since ODBC refuses to free a
    // connection handle that is still connected.
    if (handle_) SQLDisconnect(handle_.Get());
}

namespace {

// Sets *out by read unless the driver does not answer; what it does not say keeps its default.
template <class T>
void Ask(T* out, const std::function<T()>& read) {
    // A throwing read leaves *out unassigned. Only database errors are swallowed; others pass
    // through.
    try {
        *out = read();
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

// dbc must be connected already, as the driver answers these questions only on an open connection.
OdbcConnection::OdbcConnection(std::shared_ptr<OdbcHandle> environment, OdbcHandle dbc,
                               Secrets secrets)
    : environment_(std::move(environment)), handle_(std::move(dbc)), secrets_(std::move(secrets)) {
    DriverInfo info;
    Ask<std::u16string>(&info.dbmsName, [&] { return InfoString(SQL_DBMS_NAME); });
    Ask<std::u16string>(&info.driverName, [&] { return InfoString(SQL_DRIVER_NAME); });
    Ask<std::u16string>(&info.identifierQuote,
                        [&] { return InfoString(SQL_IDENTIFIER_QUOTE_CHAR); });
    Ask<SQLUINTEGER>(&info.getDataExtensions, [&] { return InfoUInt(SQL_GETDATA_EXTENSIONS); });
    Ask<SQLUSMALLINT>(&info.identifierCase, [&] { return InfoUShort(SQL_IDENTIFIER_CASE); });
    Ask<SQLUSMALLINT>(&info.txnCapable, [&] { return InfoUShort(SQL_TXN_CAPABLE); });
    Ask<SQLUINTEGER>(&info.schemaUsage, [&] { return InfoUInt(SQL_SCHEMA_USAGE); });
    Ask<SQLUINTEGER>(&info.catalogUsage, [&] { return InfoUInt(SQL_CATALOG_USAGE); });
    SQLUINTEGER isolation = 0;
    if (Succeeded(SQLGetConnectAttrW(handle_.Get(), SQL_ATTR_TXN_ISOLATION, &isolation,
                                     sizeof isolation, nullptr)))
        info.txnIsolation = isolation;
    // The decimal point of the process's C locale, taken once at this moment; only its first byte
    // is kept.
    if (const std::lconv* c = std::localeconv(); c != nullptr && c->decimal_point[0] != '\0')
        info.cDecimalPoint = c->decimal_point[0];
    // Comes after all the questions, because the traits are derived from the whole of info.
    traits_ = TraitsOf(info);
    // A driver that knows no such attribute refuses it; that changes nothing.
    if (traits_.unicodeApplication)
        SQLSetConnectAttrW(handle_.Get(), SQL_ATTR_ANSI_APP,
                           reinterpret_cast<SQLPOINTER>(SQL_AA_FALSE), 0);
}

void OdbcConnection::Check(SQLRETURN rc, std::string_view context) const {
    if (!Succeeded(rc)) throw DiagnosticError(SQL_HANDLE_DBC, handle_.Get(), context, secrets_);
}

std::u16string OdbcConnection::InfoString(SQLUSMALLINT infoType) const {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    Check(SQLGetInfoW(handle_.Get(), infoType, buffer, sizeof buffer, &length), "SQLGetInfo");
    // SQLGetInfoW counts in bytes: 20 bytes are 10 characters. A longer value is cut but its full
    // length reported, so 1200 bytes would give 600 and are held to 511, the buffer less its
    // terminator.
    const size_t n = std::min<size_t>(static_cast<size_t>(length) / sizeof(SQLWCHAR), 511);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

// Only for information types that ODBC defines as 32 bits wide; a 16-bit one would fill just half
// of value.
SQLUINTEGER OdbcConnection::InfoUInt(SQLUSMALLINT infoType) const {
    SQLUINTEGER value = 0;
    Check(SQLGetInfoW(handle_.Get(), infoType, &value, sizeof value, nullptr), "SQLGetInfo");
    return value;
}

// Only for 16-bit information types: for a 32-bit one the driver would write past value.
SQLUSMALLINT OdbcConnection::InfoUShort(SQLUSMALLINT infoType) const {
    SQLUSMALLINT value = 0;
    Check(SQLGetInfoW(handle_.Get(), infoType, &value, sizeof value, nullptr), "SQLGetInfo");
    return value;
}

}  // namespace ado::odbc
