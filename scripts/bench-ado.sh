#!/usr/bin/env bash
# Starts the test databases, measures opening a 1,000,000-row table through TADOQuery against a
# plain bulk fetch of the same driver: psqlODBC with its default settings and with
# UseDeclareFetch=1;Fetch=10000, and MariaDB's driver; stops them.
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

[BENCH_MARIADB]
Driver=MariaDB Unicode
Server=$AS400_TEST_MARIADB_HOST
Port=$AS400_TEST_MARIADB_PORT
Database=$AS400_TEST_MARIADB_DATABASE
INI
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
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for dsn in ${BENCH_DSNS:-BENCH_DEFAULT BENCH_DECLARE_FETCH BENCH_MARIADB}; do
    credentials "$dsn"
    for mode in plain ado; do
        out=()
        for _ in $(seq "$runs"); do out+=("$("$bench" "$mode" "$dsn")"); done
        printf '%s\n' "${out[@]}" | sed "s/^/$dsn /"
        wall=$(printf '%s\n' "${out[@]}" | sed 's/.*wall=\([0-9.]*\).*/\1/' | median)
        rss=$(printf '%s\n' "${out[@]}" | sed 's/.*peak_rss_mib=\([0-9.]*\).*/\1/' | median)
        echo "$dsn $mode median wall=$wall s peak_rss=$rss MiB"
    done
done
