#!/usr/bin/env bash
# Test databases: "start DIR" brings up a throwaway PostgreSQL cluster and registers the
# PostgreSQL and SQLite ODBC drivers with their data sources privately in DIR, writing DIR/env.sh;
# "stop DIR" ends the server it started (safe to call twice).
set -euo pipefail
cmd=${1:?usage: testdb.sh start|stop DIR}
dir=${2:?usage: testdb.sh start|stop DIR}
dir=$(cd "$dir" && pwd)

pguser=as400test
pgdb=as400test
pgdsn=AS400TEST_PG
# The same server with psqlODBC rolling back the whole transaction on any error.
pgtxdsn=AS400TEST_PG_TXROLLBACK
sqlitedsn=AS400TEST_SQLITE
# The same server under a data source named in Chinese, and a login whose name and password hold
# what connection strings quote or brace.
pgcjkdsn=測試資料
pgequser='=eq'
pgeqpassword='=p;w}{x"朽'

# shellcheck source=lib/odbcenv.sh
source "$(dirname "$0")/lib/odbcenv.sh"

start() {
    local password port tries
    password="t$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
    pg_init "$dir/pg"
    for tries in 1 2 3 4 5; do
        port=$(free_port)
        if pg_start "$dir/pg" "$port"; then break; fi
        if [ "$tries" -eq 5 ]; then cat "$dir/pg/server.log" >&2; exit 1; fi
    done
    pg_psql "$dir/pg" "$port" -d postgres -c "create role $pguser login password '$password'" >/dev/null
    pg_psql "$dir/pg" "$port" -d postgres -c "create database $pgdb owner $pguser encoding 'UTF8'" >/dev/null
    pg_psql "$dir/pg" "$port" -d postgres -c "create role \"$pgequser\" login password '$pgeqpassword'" >/dev/null

    write_odbcinst "$dir"
    cat >"$dir/odbc.ini" <<EOF
[$pgdsn]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=$pgdb
BoolsAsChar=0

[$pgtxdsn]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=$pgdb
BoolsAsChar=0
Protocol=7.4-1

[$pgcjkdsn]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=$pgdb
BoolsAsChar=0

[$sqlitedsn]
Driver=SQLite3
Database=$dir/test.sqlite
NoCreat=0
Timeout=20000
EOF

    write_host_provider "$dir" "$port" "$pgdb"

    : >"$dir/test.sqlite"
    chmod 644 "$dir"/*.ini "$dir/test.sqlite"

    cat >"$dir/env.sh" <<EOF
export ODBCSYSINI='$dir'
export ODBCINI='$dir/odbc.ini'
export AS400_TEST_PG_HOST=127.0.0.1
export AS400_TEST_PG_PORT=$port
export AS400_TEST_PG_USER=$pguser
export AS400_TEST_PG_PASSWORD='$password'
export AS400_TEST_PG_DATABASE=$pgdb
export AS400_TEST_PG_DSN=$pgdsn
export AS400_TEST_PG_TXROLLBACK_DSN=$pgtxdsn
export AS400_TEST_PG_CJK_DSN='$pgcjkdsn'
export AS400_TEST_PG_EQ_USER='$pgequser'
export AS400_TEST_PG_EQ_PASSWORD='$pgeqpassword'
export AS400_TEST_SQLITE_DSN=$sqlitedsn
export AS400_TEST_SQLITE_FILE='$dir/test.sqlite'
export PGHOST=127.0.0.1
export PGPORT=$port
export PGUSER=$pguser
export PGPASSWORD='$password'
export PGDATABASE=$pgdb
EOF
    chmod 644 "$dir/env.sh"
}

stop() {
    pg_stop "$dir/pg"
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: testdb.sh start|stop DIR" >&2; exit 2 ;;
esac
