#!/usr/bin/env bash
# Test databases: "start DIR" brings up a throwaway PostgreSQL cluster and a throwaway MariaDB
# server and registers the PostgreSQL, SQLite and MariaDB ODBC drivers and the test driver that
# imitates IBM i Access ODBC with their data sources privately in DIR, writing DIR/env.sh;
# "stop DIR" ends the servers it started (safe to call twice).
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
mdbuser=as400test
mdb=as400test
# A second database the login may use, for selecting a current catalog, and one it may not.
mdbcatalog=as400test_catalog
mdbclosed=as400test_closed
mdbdsn=AS400TEST_MARIADB
# The same PostgreSQL database through the test driver that imitates IBM i Access ODBC: at the
# defaults, at CommitMode=0, with extended column information, and on a journaled library.
ibmidsn=AS400TEST_IBMI
ibmicmt0dsn=AS400TEST_IBMI_CMT0
ibmiextdsn=AS400TEST_IBMI_EXTCOL
ibmijrndsn=AS400TEST_IBMI_JOURNALED

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/odbcenv.sh
source "$root/scripts/lib/odbcenv.sh"

start() {
    local password port tries mpassword mport minit
    password="t$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
    mpassword="m$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
    # MariaDB's data directory takes seconds to make: alongside PostgreSQL's start.
    mariadb_init "$dir/mariadb" &
    minit=$!
    pg_init "$dir/pg"
    for tries in 1 2 3 4 5; do
        port=$(free_port)
        if pg_start "$dir/pg" "$port"; then break; fi
        if [ "$tries" -eq 5 ]; then cat "$dir/pg/server.log" >&2; exit 1; fi
    done
    pg_psql "$dir/pg" "$port" -d postgres -c "create role $pguser login password '$password'" >/dev/null
    pg_psql "$dir/pg" "$port" -d postgres -c "create database $pgdb owner $pguser encoding 'UTF8'" >/dev/null
    pg_psql "$dir/pg" "$port" -d postgres -c "create role \"$pgequser\" login password '$pgeqpassword'" >/dev/null
    pg_psql "$dir/pg" "$port" -d "$pgdb" -v login="$pguser" -f "$root/tests/ibmi/fixture.sql" >/dev/null

    wait "$minit" || exit 1
    for tries in 1 2 3 4 5; do
        mport=$(free_port)
        if mariadb_start "$dir/mariadb" "$mport"; then break; fi
        if [ "$tries" -eq 5 ]; then cat "$dir/mariadb/server.log" >&2; exit 1; fi
    done
    mariadb_sql "$dir/mariadb" <<SQL
create user '$mdbuser'@'127.0.0.1' identified by '$mpassword';
create database $mdb character set utf8mb4;
create database $mdbcatalog character set utf8mb4;
create database $mdbclosed character set utf8mb4;
grant all on $mdb.* to '$mdbuser'@'127.0.0.1';
grant all on $mdbcatalog.* to '$mdbuser'@'127.0.0.1';
SQL

    write_odbcinst "$dir"
    write_ibmi_registration "$dir" "$port" "$pgdb"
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

[$mdbdsn]
Driver=MariaDB Unicode
Server=127.0.0.1
Port=$mport
Database=$mdb

[$ibmidsn]
Driver=IBM i Access ODBC Driver
System=127.0.0.1
DefaultLibraries=IBMI

[$ibmicmt0dsn]
Driver=IBM i Access ODBC Driver
System=127.0.0.1
DefaultLibraries=IBMICMT0
CommitMode=0

[$ibmiextdsn]
Driver=IBM i Access ODBC Driver
System=127.0.0.1
DefaultLibraries=IBMIEXT
ExtendedColInfo=1

[$ibmijrndsn]
Driver=IBM i Access ODBC Driver
System=127.0.0.1
DefaultLibraries=IBMIJRN
EOF

    write_host_provider "$dir" "$port" "$pgdb"
    # The host provider registered for MariaDB's driver, with that driver's own keywords, in a
    # directory of its own (the registration is read from the driver manager's directory).
    mkdir -p "$dir/host-mariadb"
    ln -sf ../odbcinst.ini ../odbc.ini "$dir/host-mariadb/"
    cat >"$dir/host-mariadb/as400-providers.ini" <<EOT
[IBMDA400.DataSource.1]
Template=DRIVER={MariaDB Unicode};SERVER=%HOST%;TCPIP=1;PORT=$mport;DB=$mdb;USER=%USER%;PASSWORD=%PASSWORD%
EOT

    # The host test's default template reaches the test driver as on a site: IBM's driver name
    # registered, no provider file.
    mkdir -p "$dir/host-ibmi"
    ln -sf ../odbcinst.ini ../odbc.ini "$dir/host-ibmi/"

    : >"$dir/test.sqlite"
    chmod 644 "$dir"/*.ini "$dir/test.sqlite" "$dir/host-mariadb/as400-providers.ini"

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
export AS400_TEST_MARIADB_DSN=$mdbdsn
export AS400_TEST_MARIADB_HOST=127.0.0.1
export AS400_TEST_MARIADB_PORT=$mport
export AS400_TEST_MARIADB_USER=$mdbuser
export AS400_TEST_MARIADB_PASSWORD='$mpassword'
export AS400_TEST_MARIADB_DATABASE=$mdb
export AS400_TEST_MARIADB_CATALOG=$mdbcatalog
export AS400_TEST_MARIADB_CLOSED_CATALOG=$mdbclosed
export AS400_TEST_MARIADB_HOST_ODBCSYSINI='$dir/host-mariadb'
export AS400_TEST_IBMI_DSN=$ibmidsn
export AS400_TEST_IBMI_CMT0_DSN=$ibmicmt0dsn
export AS400_TEST_IBMI_EXTCOL_DSN=$ibmiextdsn
export AS400_TEST_IBMI_JOURNALED_DSN=$ibmijrndsn
export AS400_TEST_IBMI_HOST=127.0.0.1
export AS400_TEST_IBMI_HOST_ODBCSYSINI='$dir/host-ibmi'
export AS400_TEST_IBMI_DRIVER_LINK='$dir/ibmi/libcwbodbc.so'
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
    mariadb_stop "$dir/mariadb"
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: testdb.sh start|stop DIR" >&2; exit 2 ;;
esac
