#pragma once

class QDialog;

namespace vcl {

// Runs a modal box, then makes the window that was active active again and gives the widget
// that had the focus its focus back: where no window manager hands the activation back, the
// window would otherwise take no keys. Returns what exec() returns.
int ExecKeepingFocus(QDialog& box);

}  // namespace vcl
