#!/usr/bin/env bash
# Starts the test databases, measures opening a 1,000,000-row table through TADOQuery against a
# plain bulk fetch of the same driver: PostgreSQL (psqlODBC's defaults and
# UseDeclareFetch=1;Fetch=10000), a SQLite file (sqliteodbc's defaults and StepAPI=1) and MariaDB's
# driver; stops them. BENCH_DSNS="BENCH_DEFAULT BENCH_IBMI" compares psqlODBC with the test
# driver that imitates IBM i Access ODBC in front of it. The two take turns, run after run;
# medians with their ranges. The ado lines also give the resident size before and after the open,
# the bytes that hold the snapshot's cells and the peak and time of a second open of the same
# query.
# BENCH_AGAINST=OTHER_BUILD_DIR measures that build too, in the same turns (the order of the two
# builds swapped every run), for a change's before and after.
# Usage: bench-ado.sh [BUILD_DIR] [ROWS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
runs=${3:-3}
bench=$build/bench/ado_open_bench
[ -x "$bench" ] || { echo "build first: $bench not found" >&2; exit 1; }
# shellcheck source=lib/odbcenv.sh
source "$root/scripts/lib/odbcenv.sh"
start_test_databases "$root"
# shellcheck source=lib/benchdsn.sh
source "$root/scripts/lib/benchdsn.sh"
add_bench_data_sources
cat >>"$ODBCINI" <<INI

[BENCH_SQLITE_DEFAULT]
Driver=SQLite3
Database=$test_state/bench.sqlite
NoCreat=1

[BENCH_SQLITE_STEPAPI]
Driver=SQLite3
Database=$test_state/bench.sqlite
NoCreat=1
StepAPI=1

[BENCH_MARIADB]
Driver=MariaDB Unicode
Server=$AS400_TEST_MARIADB_HOST
Port=$AS400_TEST_MARIADB_PORT
Database=$AS400_TEST_MARIADB_DATABASE

[BENCH_IBMI]
Driver=IBM i Access ODBC Driver
System=$AS400_TEST_PG_HOST
DefaultLibraries=PUBLIC
INI
# BENCH_IBMI: the same PostgreSQL rows through the test driver that imitates IBM i Access ODBC,
# this build's, in front of psqlODBC's defaults (BENCH_DEFAULT): the forwarding layer's cost.
"$root/tests/ibmi/link-driver.sh" "$build/tests/libibmi_imitation_odbc.so"
credentials() {
    case $1 in
        BENCH_MARIADB*) AS400_BENCH_USER=$AS400_TEST_MARIADB_USER
            AS400_BENCH_PASSWORD=$AS400_TEST_MARIADB_PASSWORD ;;
        *) AS400_BENCH_USER=$AS400_TEST_PG_USER AS400_BENCH_PASSWORD=$AS400_TEST_PG_PASSWORD ;;
    esac
    export AS400_BENCH_USER AS400_BENCH_PASSWORD
}
for dsn in BENCH_DEFAULT BENCH_MARIADB; do
    credentials "$dsn"
    "$bench" prepare "$dsn" "$rows"
done
# The same rows in SQLite, made by its own shell.
sqlite3 "$test_state/bench.sqlite" <<SQL
create table bench_rows (id integer primary key, name varchar(40), amount numeric(15,2),
    day date, stamp timestamp, flag boolean, note text);
with recursive g(i) as (select 1 union all select i + 1 from g where i < $rows)
insert into bench_rows
select i, 'name ' || i, (i % 1000000) / 100.0 - 5000, date('2000-01-01', '+' || (i % 10000) || ' days'),
       datetime('2000-01-01', '+' || i || ' seconds'), i % 2 = 0,
       'note for row ' || i || substr('xxxxxxxxxxxxxxxxxxxx', 1, i % 20)
from g;
SQL
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
range() { sort -n | awk 'NR==1 {lo=$1} {hi=$1} END {print lo "-" hi}'; }
field() { sed -n "s/.* $1=\([0-9.-]*\).*/\1/p"; }
over_first() {
    awk '{ delete v; for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
           if (v["second_peak_mib"] != "") printf "%.3f\n", v["second_peak_mib"] - v["peak_rss_mib"] }'
}
against=${BENCH_AGAINST:+$BENCH_AGAINST/bench/ado_open_bench}
[ -z "$against" ] || [ -x "$against" ] || { echo "not found: $against" >&2; exit 1; }
# Medians and ranges of a series of result lines, prefixed with its name.
summary() {
    local name=$1 mode=$2 line key v r
    shift 2
    line="$name $mode median"
    for key in wall cpu peak_rss_mib; do
        v=$(printf '%s\n' "$@" | field "$key" | median)
        r=$(printf '%s\n' "$@" | field "$key" | range)
        line="$line $key=$v ($r)"
    done
    if [ "$mode" = ado ]; then
        for key in release_wait base_rss_mib rss_mib snapshot_mib closed_rss_mib second_peak_mib \
            second_wall; do
            v=$(printf '%s\n' "$@" | field "$key" | median)
            line="$line $key=${v:-?}"
        done
        # Each run's second peak against its own first: the two peaks' medians may come from
        # different runs.
        v=$(printf '%s\n' "$@" | over_first | median)
        r=$(printf '%s\n' "$@" | over_first | range)
        line="$line second_over_first_mib=$v ($r)"
    fi
    echo "$line"
}
for dsn in ${BENCH_DSNS:-BENCH_DEFAULT BENCH_DECLARE_FETCH BENCH_SQLITE_DEFAULT BENCH_SQLITE_STEPAPI BENCH_MARIADB}; do
    credentials "$dsn"
    # The two fetches (and the two builds) take turns, so that what else the machine runs falls
    # on all alike.
    plain=() ado=() otherPlain=() otherAdo=()
    for run in $(seq "$runs"); do
        if [ -n "$against" ] && [ $((run % 2)) = 0 ]; then
            otherPlain+=("$("$against" plain "$dsn")")
            otherAdo+=("$("$against" ado "$dsn")")
        fi
        plain+=("$("$bench" plain "$dsn")")
        ado+=("$("$bench" ado "$dsn")")
        if [ -n "$against" ] && [ $((run % 2)) = 1 ]; then
            otherPlain+=("$("$against" plain "$dsn")")
            otherAdo+=("$("$against" ado "$dsn")")
        fi
    done
    printf '%s\n' "${plain[@]}" "${ado[@]}" | sed "s/^/$dsn /"
    summary "$dsn" plain "${plain[@]}"
    summary "$dsn" ado "${ado[@]}"
    if [ -n "$against" ]; then
        printf '%s\n' "${otherPlain[@]}" "${otherAdo[@]}" | sed "s/^/$dsn against /"
        summary "$dsn against" plain "${otherPlain[@]}"
        summary "$dsn against" ado "${otherAdo[@]}"
    fi
done
