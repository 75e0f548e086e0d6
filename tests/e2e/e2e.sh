#!/usr/bin/env bash
# End to end in a real window: installs the build in $1 into a scratch prefix, starts the
# installed Project1 under Xvfb on the test databases, drives it with real key and mouse events
# (xdotool), and reads the tables back with the databases' own clients.
set -euo pipefail
build=$1
if [ -z "${ODBCSYSINI:-}" ] || [ -z "${AS400_TEST_SQLITE_FILE:-}" ] || [ -z "${PGHOST:-}" ]; then
    echo "e2e: test databases not started (scripts/run-tests.sh starts them)"
    exit 77
fi

# xdotool matches the warning's Chinese caption as UTF-8.
export LC_ALL=C.UTF-8

# shellcheck source=../../scripts/lib/x11.sh
source "$(dirname "$0")/../../scripts/lib/x11.sh"

work=$(mktemp -d /tmp/as400-e2e.XXXXXX)
app_pid=""
xvfb_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "e2e: $*" >&2
    import -display "$DISPLAY" -window root "$work/failure.png" 2>/dev/null &&
        cp "$work/failure.png" "$build/e2e-failure.png" && echo "e2e: screenshot in $build/e2e-failure.png" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# Tables of this test only.
psql -q -v ON_ERROR_STOP=1 <<'SQL'
set client_min_messages = warning;
drop schema if exists e2e_lib cascade;
create schema e2e_lib;
create table e2e_lib.items (id integer primary key, name varchar(20), qty integer);
insert into e2e_lib.items values (1, 'one', 10), (2, 'two', 20), (3, 'three', 30);
-- psqlODBC reports the unbounded varchar as 255 long.
create table e2e_lib.texts (id integer primary key, name varchar, v5 varchar(5));
insert into e2e_lib.texts values (1, repeat('a', 300), repeat(U&'\+01F600', 5)), (2, 'b', 'x');
SQL
# Other tests write the same SQLite file at the same time: wait for their locks.
sqlite3 -cmd ".timeout 20000" "$AS400_TEST_SQLITE_FILE" <<'SQL'
drop table if exists e2e_items;
create table e2e_items (id integer primary key, name varchar(20), qty integer);
insert into e2e_items values (1, 'one', 10), (2, 'two', 20), (3, 'three', 30);
SQL

# A display of our own; the server picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

unset QT_QPA_PLATFORM
"$work/prefix/bin/Project1" >"$work/app.log" 2>&1 &
app_pid=$!

win=$(wait_window Form1 20) || fail "the window did not appear"
xdotool windowfocus --sync "$win" 2>/dev/null || true
client_origin "$win"

click() {  # client x, y
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.2
}
keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
# xdotool types a character outside the keymap by binding a spare key to it for the length of
# its delay; a program busy for longer than that reads the key after the binding is gone, so such
# text goes slowly.
typed() {
    local delay=40
    if printf '%s' "$1" | LC_ALL=C grep -q '[^ -~]'; then delay=400; fi
    xdotool type --delay "$delay" "$1"
    sleep 0.2
}
# Fields by their stored places: a click puts the caret in, Ctrl+A selects what is there.
field() {  # left top text
    click $(($1 + 60)) $(($2 + 10))
    keys ctrl+a
    typed "$3"
}
wait_for() {  # seconds, command...
    local s=$1 i
    shift
    for i in $(seq $((s * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}

# Host test with a wrong password: the warning, then the window is usable again.
field 408 72 "127.0.0.1"
keys Tab
typed "$AS400_TEST_PG_USER"
keys Tab
typed "wrong-$AS400_TEST_PG_PASSWORD"
keys Tab        # Edit10, its text selected
typed "e2e_lib.items"
keys Tab Return # Button2
box=$(wait_window "啟動警告" 20) || fail "no warning after a wrong password"
keys Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^啟動警告\$' >/dev/null 2>&1" ||
    fail "the warning did not close"
kill -0 "$app_pid" || fail "the program ended"
# Why it failed is one line on standard error, with the driver's SQLSTATE and no password.
why=$(grep '^Project1: ' "$work/app.log" || true)
[ "$(grep -c . <<<"$why")" = 1 ] && grep -q '^Project1: test failed: .*\[08' <<<"$why" ||
    fail "not one line saying why the test failed: $why"
! grep -qF -- "$AS400_TEST_PG_PASSWORD" "$work/app.log" || fail "the password is in the log"

# The right password: the grid fills; change the second column of the first row, move down.
field 408 136 "$AS400_TEST_PG_PASSWORD"
keys Tab Tab Return                   # Edit10, Button2: runs the test
sleep 1
keys Tab Tab Tab Tab Tab              # Edit2 .. Edit5, then the grid
keys Right
typed "changed"
keys Return Down
pg_rows() { psql -tA -c "select id || ':' || coalesce(name, '') || ':' || qty from e2e_lib.items order by id" | tr '\n' ' '; }
wait_for 15 bash -c "[ \"\$(psql -tA -c \"select name from e2e_lib.items where id = 1\")\" = changed ]" ||
    fail "PostgreSQL row not changed: $(pg_rows)"
[ "$(pg_rows)" = "1:changed:10 2:two:20 3:three:30 " ] || fail "PostgreSQL rows: $(pg_rows)"

# The cell editor cuts no stored value and counts characters as the database does: F2, End,
# Backspace on a 300-character value reported as 255 long stores 299 characters; a sixth
# character typed into five supplementary ones in a varchar(5) is refused and nothing is written.
field 408 176 "e2e_lib.texts"
keys Tab Return                       # Button2
sleep 1
keys Tab Tab Tab Tab Tab              # the grid
keys Right F2 End BackSpace Return Down
texts() { psql -tA -c "select id || ':' || length(name) || ':' || v5 from e2e_lib.texts order by id" | tr '\n' ' '; }
five=$(printf '\U0001F600%.0s' 1 2 3 4 5)
wait_for 15 bash -c "[ \"\$(psql -tA -c 'select length(name) from e2e_lib.texts where id = 1')\" = 299 ]" ||
    fail "the long value was not written whole: $(texts)"
keys Right Up F2 End
typed "x"
keys Return Down
# A supplementary character as the first key opens the editor over the cell.
typed "$(printf '\U0001F600')"
typed "$(printf '\u6E2C')"
keys Return Up
wait_for 15 bash -c "[ \"\$(psql -tA -c 'select v5 from e2e_lib.texts where id = 2')\" = '$(printf '\U0001F600\u6E2C')' ]" ||
    fail "the supplementary character did not open the editor: $(texts)"
[ "$(texts)" = "1:299:$five 2:1:$(printf '\U0001F600\u6E2C') " ] || fail "PostgreSQL texts: $(texts)"

# ODBC test through the SQLite data source, then the same edit.
field 168 72 "$AS400_TEST_SQLITE_DSN"
field 168 200 "e2e_items"
keys shift+Tab Return                 # Button1
sleep 1
keys shift+Tab                        # the grid
keys Right
typed "edited"
keys Return Down
lite_rows() { sqlite3 -cmd ".timeout 20000" "$AS400_TEST_SQLITE_FILE" "select id || ':' || name || ':' || qty from e2e_items order by id" | tr '\n' ' '; }
wait_for 15 bash -c "[ \"\$(sqlite3 -cmd '.timeout 20000' '$AS400_TEST_SQLITE_FILE' 'select name from e2e_items where id = 1')\" = edited ]" ||
    fail "SQLite row not changed: $(lite_rows)"
[ "$(lite_rows)" = "1:edited:10 2:two:20 3:three:30 " ] || fail "SQLite rows: $(lite_rows)"

echo "e2e: passed"
