#pragma once

// Which entry point of the driver manager hands the driver the connection string we composed.
// unixODBC finds DSN, DRIVER and FILEDSN itself in the string it is given: in a narrow one as it
// is, in a wide one after keeping each unit's low byte. A Unicode driver (IBM i Access) is then
// handed the wide string as it was; through the narrow entry point it is handed the UTF-8 bytes
// widened one by one, so that a user or password outside ASCII arrives garbled.

#include <string>

namespace ado::odbc {

// Whether the driver manager, handed s through the wide entry point, reads the very keywords
// that s holds: the low bytes of its units parse to the same keywords in the same order, each
// value the low bytes of ours, and the values that choose the driver (DSN, DRIVER, FILEDSN) in
// ASCII and so the same. False for text all in ASCII, which both entry points read alike.
bool WideReadsAsComposed(const std::u16string& s);

// The driver's library that the driver manager loads for a connection string, from its DRIVER
// (a name registered in odbcinst.ini, or a path) or its DSN (odbc.ini's Driver); empty where
// the string names neither or the registration is not found.
std::string DriverLibraryOf(const std::u16string& connectionString);

}  // namespace ado::odbc
