#!/usr/bin/env bash
# The program on a real X server with a window manager: the frame's position and outer size,
# closing by Alt+F4 with exit code 0, and exit code 1 with the error box (and no window) and one
# line on standard error when the driver manager cannot create its environment.
# Usage: x11_window_test.sh PROJECT1 FAIL_ENV_LIBRARY
set -uo pipefail
program=$1
failenv=$2
for tool in xvfb-run openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
x11lib=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/x11.sh
export program failenv x11lib
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
    set -uo pipefail
    unset QT_QPA_PLATFORM
    fail() { echo "FAIL: $*"; exit 1; }
    source "$x11lib"

    start_window_manager
    trap "kill $wm_pid 2>/dev/null" EXIT

    # A normal start, then Alt+F4.
    "$program" &
    pid=$!
    win=$(wait_window Form1) || fail "no window"
    sleep 1
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")
    read -r left right top bottom <<<"$extents"
    [ -n "${bottom:-}" ] || fail "window manager gave no frame extents"
    info=$(xwininfo -id "$win")
    x=$(awk "/Absolute upper-left X/ {print \$4}" <<<"$info")
    y=$(awk "/Absolute upper-left Y/ {print \$4}" <<<"$info")
    w=$(awk "/Width:/ {print \$2}" <<<"$info")
    h=$(awk "/Height:/ {print \$2}" <<<"$info")
    frame="$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
    echo "frame $frame (extents $left $right $top $bottom)"
    [ "$frame" = "192,107 696x480" ] || fail "frame is $frame"
    [ "$((left + right + top + bottom))" -gt 0 ] || fail "no frame drawn"
    xprop -id "$win" _NET_WM_ICON_NAME | grep -q "\"Project1\"" || fail "icon name: $(xprop -id "$win" _NET_WM_ICON_NAME)"
    xprop -id "$win" _NET_WM_ICON | grep -q "32 x 32" || fail "no 32 x 32 icon"
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc after closing"
    echo "closed with 0"

    # No driver-manager environment: the error box, no window, exit code 1, and the reason on
    # standard error.
    errlog=$(mktemp)
    trap "kill $wm_pid 2>/dev/null; rm -f $errlog" EXIT
    LD_PRELOAD="$failenv" "$program" 2>"$errlog" &
    pid=$!
    box=$(wait_window Project1) || fail "no error box"
    xdotool search --name "^Form1\$" >/dev/null 2>&1 && fail "the window was created"
    xdotool windowactivate --sync "$box" key Return
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid"
    rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc after a failed start"
    [ "$(grep -c "cannot start" "$errlog")" -eq 1 ] &&
        grep -qx "Project1: cannot start: Cannot allocate the ODBC environment." "$errlog" ||
        fail "standard error after a failed start: $(cat "$errlog")"
    echo "failed start ended with 1"
'
