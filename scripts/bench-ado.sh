#!/usr/bin/env bash
# Starts the test databases, measures opening a 1,000,000-row table through TADOQuery against a
# plain bulk fetch, on PostgreSQL (psqlODBC's defaults and UseDeclareFetch=1;Fetch=10000) and on
# a SQLite file (sqliteodbc's defaults and StepAPI=1), stops them.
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
INI
"$bench" prepare BENCH_DEFAULT "$rows"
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
for dsn in BENCH_DEFAULT BENCH_DECLARE_FETCH BENCH_SQLITE_DEFAULT BENCH_SQLITE_STEPAPI; do
    for mode in plain ado; do
        out=()
        for _ in $(seq "$runs"); do out+=("$("$bench" "$mode" "$dsn")"); done
        printf '%s\n' "${out[@]}" | sed "s/^/$dsn /"
        wall=$(printf '%s\n' "${out[@]}" | sed 's/.*wall=\([0-9.]*\).*/\1/' | median)
        rss=$(printf '%s\n' "${out[@]}" | sed 's/.*peak_rss_mib=\([0-9.]*\).*/\1/' | median)
        echo "$dsn $mode median wall=$wall s peak_rss=$rss MiB"
    done
done
