#!/usr/bin/env bash
# Starts that cannot succeed end with exit code 1 and exactly one line on standard error that
# says why: no display at all, a display that cannot be reached, and the program's own library
# missing beside the executable (as a missing driver manager would make it unloadable).
# Usage: cannot_start_test.sh PROJECT1
set -uo pipefail
program=$1
work=$(mktemp -d /tmp/as400-cannot-start.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# expect WHAT EXPECTED_LINE COMMAND...: exit code 1, stderr exactly EXPECTED_LINE.
expect() {
    local what=$1 expected=$2 rc=0
    shift 2
    "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
    if [ "$rc" -ne 1 ] || [ "$(cat "$work/err")" != "$expected" ]; then
        echo "FAIL: $what: exit code $rc, stderr:"
        sed 's/^/    /' "$work/err"
        failures=$((failures + 1))
    else
        echo "ok: $what: $expected"
    fi
}

expect "no display" "Project1: cannot start: no X display (DISPLAY is not set)" \
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"

# A display number with no server behind it.
n=4711
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
expect "unreachable display" "Project1: cannot start: could not connect to display :$n" \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" "$program"

expect "no platform plugin" \
    "Project1: cannot start: Could not find the Qt platform plugin \"nonesuch\" in \"\"" \
    env QT_QPA_PLATFORM=nonesuch "$program"

# The executable alone, without the library it loads.
mkdir -p "$work/bin"
cp "$program" "$work/bin/Project1"
missing=$work/bin/$(strings "$program" | grep -m1 '/Project1\.so$')
expect "library missing" \
    "Project1: cannot start: $missing: cannot open shared object file: No such file or directory" \
    "$work/bin/Project1"

[ "$failures" -eq 0 ]
