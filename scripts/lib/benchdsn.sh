# Shared by the benchmarks. Source it after start_test_databases; functions only.

# add_bench_data_sources: the test PostgreSQL server as two more data sources in $ODBCINI,
# BENCH_DEFAULT with psqlODBC's defaults and BENCH_DECLARE_FETCH fetching through a cursor in
# chunks of 10,000 rows.
add_bench_data_sources() {
    local dsn
    for dsn in BENCH_DEFAULT BENCH_DECLARE_FETCH; do
        cat >>"$ODBCINI" <<INI

[$dsn]
Driver=PostgreSQL Unicode
Servername=$AS400_TEST_PG_HOST
Port=$AS400_TEST_PG_PORT
Database=$AS400_TEST_PG_DATABASE
BoolsAsChar=0
INI
        [ "$dsn" = BENCH_DEFAULT ] || printf 'UseDeclareFetch=1\nFetch=10000\n' >>"$ODBCINI"
    done
}
