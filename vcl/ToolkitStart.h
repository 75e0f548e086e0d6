#pragma once

#include <QString>

namespace vcl {

// While the toolkit opens its display, its messages are held back. If it cannot open one (no
// X display, none reachable, no platform plugin), the process ends with exit code 1 and one
// line on standard error that says why, instead of the toolkit's abort. Once the display is
// open, the held messages go out as they would have.
void HoldToolkitMessages(const char* programPath);
void ReleaseToolkitMessages();

// The one line on standard error for a start that fails: "Project1: cannot start: why".
void ReportCannotStart(const QString& why);

}  // namespace vcl
