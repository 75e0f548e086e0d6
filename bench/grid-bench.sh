#!/usr/bin/env bash
# Measures the grid over a table of $ROWS rows (default 1,000,000) on a throwaway PostgreSQL
# server: the plain fetch, then the window; with psqlODBC's defaults, then with
# UseDeclareFetch=1;Fetch=10000; GRID_RUNS ("1 2 3") names the runs of each.
# Usage: bench/grid-bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rows=${ROWS:-1000000}
# shellcheck source=../scripts/lib/odbcenv.sh
source "$root/scripts/lib/odbcenv.sh"
start_test_databases "$root"

psql -q -v ON_ERROR_STOP=1 <<SQL
create table bench_rows (id integer primary key, name varchar(40), amount numeric(15,2),
    day date, stamp timestamp, flag boolean, note text);
insert into bench_rows
select i, 'name ' || i, (i % 100000) / 100.0, date '2000-01-01' + (i % 10000),
       timestamp '2000-01-01' + i * interval '1 second', i % 2 = 0, repeat('x', i % 50)
from generate_series(1, $rows) i;
analyze bench_rows;
SQL

# shellcheck source=../scripts/lib/benchdsn.sh
source "$root/scripts/lib/benchdsn.sh"
add_bench_data_sources

export AS400_BENCH_USER=$AS400_TEST_PG_USER
export AS400_BENCH_PASSWORD=$AS400_TEST_PG_PASSWORD AS400_BENCH_TABLE=bench_rows
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for dsn in BENCH_DEFAULT BENCH_DECLARE_FETCH; do
    export AS400_BENCH_DSN=$dsn
    for run in ${GRID_RUNS:-1 2 3}; do
        echo "-- $dsn, run $run"
        "$build/bench/GridBench" fetch
        "$build/bench/GridBench" window
    done
done
