// An ODBC driver for tests: it writes the connection string that the driver manager hands it to
// the file named by AS400_RECORDING_DRIVER_LOG and refuses to connect, reporting one diagnostic
// twice over, as some drivers do. Built under two names (RECORDER_NAME) so that a test sees
// which library the driver manager loaded.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Five characters and the terminating zero, which is why Diagnostic copies six units to the
// caller's state buffer.
constexpr char kState[] = "28000";
constexpr char kMessage[] = "recorded, not connected";

// "<name>\n<entry point: A or W>\n" and the string's own bytes (UTF-16LE for W).
void Record(char entry, const void* data, size_t size) {
    // Without the variable nothing is written, yet the connect call that got here still returns
    // SQL_ERROR.
    const char* path = std::getenv("AS400_RECORDING_DRIVER_LOG");
    if (path == nullptr) return;
    // Mode "wb" starts the file afresh on each call, so it holds the last connect attempt alone,
    // and it keeps UTF-16 bytes from being changed as line ends would be in text mode.
    if (FILE* f = std::fopen(path, "wb")) {
        std::fprintf(f, "%s\n%c\n", RECORDER_NAME, entry);
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

struct Handle {
    SQLSMALLINT type;
};

// One body serves both entry points: Char is SQLCHAR or SQLWCHAR, and as the texts are plain ASCII
// a cast of each character is enough to widen them.
template <class Char>
SQLRETURN Diagnostic(SQLSMALLINT record, Char* state, SQLINTEGER* native, Char* message,
                     SQLSMALLINT capacity, SQLSMALLINT* length) {
    // Records 1 and 2 give the same text; from 3 on SQL_NO_DATA ends the caller's loop over the
    // records.
    if (record > 2) return SQL_NO_DATA;
    if (state != nullptr)
        for (int i = 0; i < 6; ++i) state[i] = static_cast<Char>(kState[i]);
    if (native != nullptr) *native = 0;
    const SQLSMALLINT n = sizeof kMessage - 1;
    if (message != nullptr && capacity > 0) {
        // Leaves room for the closing zero: the message has 23 characters, so a capacity of 10
        // copies 9 and puts the zero at index 9. The length reported below stays 23.
        const SQLSMALLINT k = n < capacity ? n : static_cast<SQLSMALLINT>(capacity - 1);
        for (SQLSMALLINT i = 0; i < k; ++i) message[i] = static_cast<Char>(kMessage[i]);
        message[k] = 0;
    }
    if (length != nullptr) *length = n;
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
    *out = new Handle{type};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE handle) {
    delete static_cast<Handle*>(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR* in, SQLSMALLINT length, SQLCHAR*,
                                   SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
    const size_t n = length == SQL_NTS ? std::strlen(reinterpret_cast<const char*>(in))
                                       : static_cast<size_t>(length);
    Record('A', in, n);
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC, SQLHWND, SQLWCHAR* in, SQLSMALLINT length, SQLWCHAR*,
                                    SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) {
    // The wide length counts characters, not bytes, so it is found by scanning for the zero when
    // SQL_NTS is passed and multiplied by the character size for Record.
    size_t n = static_cast<size_t>(length);
    if (length == SQL_NTS)
        for (n = 0; in[n] != 0;) ++n;
    Record('W', in, n * sizeof(SQLWCHAR));
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT capacity,
                                SQLSMALLINT* length) {
    return Diagnostic(record, state, native, message, capacity, length);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT capacity,
                                 SQLSMALLINT* length) {
    return Diagnostic(record, state, native, message, capacity, length);
}

}  // extern "C"
