#pragma once

// Runs a statement and takes its whole result into a snapshot with block fetches. Its fields
// come from ResultColumns.h, the values of its text cells from DriverText.h.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Snapshot.h"
#include "ado/odbc/DriverText.h"
#include "ado/odbc/Odbc.h"
#include "ado/odbc/ResultColumns.h"

namespace ado::odbc {

struct FetchedResult {
    std::vector<TFieldDef> defs;
    std::unique_ptr<ado::dataset::Snapshot> snapshot;
};

// Binds a statement's parameters before it runs; the bound buffers must outlive the fetch.
using StatementBinder = std::function<void(const OdbcStatement&)>;

// Runs sql as a text command on connection, its parameters bound by bind. timeoutSeconds > 0
// limits the execution and the first fetch (the driver's query time-out, and a cancel for
// drivers that ignore it); the rest of the fetch has no limit. Throws EDatabaseError when the
// statement fails, times out or yields no result set.
FetchedResult ExecuteAndFetch(const OdbcConnection& connection, const std::u16string& sql,
                              int timeoutSeconds, const StatementBinder& bind = {});

}  // namespace ado::odbc
