#pragma once

// The one sequence that both test buttons run. Written over the operations it needs, so that it
// runs on the real data-access components and on the stand-ins of its tests alike.

#include <string>

#include "base/Warning.h"
#include "profiles/ConnectionProfiles.h"
#include "vcl/MessageFlags.h"

namespace ui {

// "無法開啟資料庫" and "啟動警告" in code page 950.
inline constexpr char kFailureText[] = "\xB5\x4C\xAA\x6B\xB6\x7D\xB1\xD2\xB8\xEA\xAE\xC6\xAE\x77";
inline constexpr char kFailureCaption[] = "\xB1\xD2\xB0\xCA\xC4\xB5\xA7\x69";
inline constexpr int kFailureFlags = MB_OK | MB_ICONEXCLAMATION;

// composeConnectionText() reads the connection fields and returns the connection text;
// readTableText() reads the table field, only once the connection is open. Every failure, of
// whatever kind, ends in the one warning; why goes to standard error.
template <class Connection, class Query, class Application, class ComposeConnection,
          class ReadTable>
void RunTestSequence(Connection& connection, Query& query, Application& application,
                     ComposeConnection composeConnectionText, ReadTable readTableText) {
    bool failed = false;
    try {
        connection.SetConnected(false);
        connection.SetConnectionString(AnsiToWide(composeConnectionText()));
        connection.SetConnected(true);
        query.SQL().Clear();
        query.SQL().Add(profiles::ComposeQueryText(readTableText()));
        query.SetActive(true);
    } catch (...) {
        base::Warning("test failed", std::current_exception());
        failed = true;
    }
    // Shown outside the handler so that the box's event loop never runs with a failure in flight.
    if (failed) application.MessageBox(kFailureText, kFailureCaption, kFailureFlags);
}

}  // namespace ui
