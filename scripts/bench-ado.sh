#!/usr/bin/env bash
# Starts the test databases, measures opening a 1,000,000-row table through TADOQuery against a
# plain bulk fetch (default driver settings and UseDeclareFetch=1;Fetch=10000), stops them. The
# ado lines also give the resident size after the open, the snapshot's live bytes and the peak
# of a second open of the same query.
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
cat >>"$ODBCINI" <<INI

[BENCH_DEFAULT]
Driver=PostgreSQL Unicode
Servername=$AS400_TEST_PG_HOST
Port=$AS400_TEST_PG_PORT
Database=$AS400_TEST_PG_DATABASE
BoolsAsChar=0

[BENCH_DECLARE_FETCH]
Driver=PostgreSQL Unicode
Servername=$AS400_TEST_PG_HOST
Port=$AS400_TEST_PG_PORT
Database=$AS400_TEST_PG_DATABASE
BoolsAsChar=0
UseDeclareFetch=1
Fetch=10000
INI
"$bench" prepare BENCH_DEFAULT "$rows"
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for dsn in BENCH_DEFAULT BENCH_DECLARE_FETCH; do
    for mode in plain ado; do
        out=()
        for _ in $(seq "$runs"); do out+=("$("$bench" "$mode" "$dsn")"); done
        printf '%s\n' "${out[@]}" | sed "s/^/$dsn /"
        wall=$(printf '%s\n' "${out[@]}" | sed 's/.*wall=\([0-9.]*\).*/\1/' | median)
        rss=$(printf '%s\n' "${out[@]}" | sed 's/.*peak_rss_mib=\([0-9.]*\).*/\1/' | median)
        line="$dsn $mode median wall=$wall s peak_rss=$rss MiB"
        if [ "$mode" = ado ]; then
            for key in rss_mib snapshot_mib second_peak_mib; do
                v=$(printf '%s\n' "${out[@]}" | sed "s/.*$key=\([0-9.-]*\).*/\1/" | median)
                line="$line $key=$v"
            done
        fi
        echo "$line"
    done
done
