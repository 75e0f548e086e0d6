# Shared by testdb.sh and demo.sh: a private PostgreSQL cluster and a private unixODBC
# configuration, both in a directory of the caller's. Source it; functions only.

pgbin=/usr/lib/postgresql/15/bin

# Runs a PostgreSQL tool as the postgres user when we are root (initdb refuses root).
as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u postgres -- "$@")
    else
        (cd / && "$@")
    fi
}

find_driver() {
    local name=$1 f
    for f in /usr/lib/*/odbc/"$name" /usr/lib/odbc/"$name" /usr/lib64/"$name" /usr/lib/"$name"; do
        if [ -e "$f" ]; then echo "$f"; return 0; fi
    done
    echo "ODBC driver $name not found" >&2
    return 1
}

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
    local p
    for p in $(shuf -i 20000-45000 -n 50); do
        if port_is_free "$p"; then echo "$p"; return 0; fi
    done
    echo "no free port" >&2
    return 1
}

# pg_init PGDIR: a new cluster in PGDIR/data, owned by postgres, with password
# authentication over TCP and trust on its private socket.
pg_init() {
    local pgdir=$1
    mkdir -p "$pgdir/data" "$pgdir/sock"
    : >"$pgdir/server.log"
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$pgdir"; fi
    chmod 700 "$pgdir/data"
    as_postgres "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$pgdir/initdb.log" 2>&1 ||
        { cat "$pgdir/initdb.log" >&2; return 1; }
}

# pg_start PGDIR PORT: starts the cluster on 127.0.0.1:PORT; writes PGDIR/pid.
pg_start() {
    local pgdir=$1 port=$2
    as_postgres "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$pgdir/sock -c fsync=off -c max_connections=200" \
        start >/dev/null 2>&1 || return 1
    head -1 "$pgdir/data/postmaster.pid" >"$pgdir/pid"
}

# pg_running PGDIR: true while the server that pg_start recorded is up.
pg_running() {
    local pid
    [ -f "$1/pid" ] || return 1
    pid=$(cat "$1/pid")
    kill -0 "$pid" 2>/dev/null && grep -q postgres "/proc/$pid/cmdline" 2>/dev/null
}

# pg_stop PGDIR: stops the server that pg_start recorded; safe to call twice.
pg_stop() {
    local pgdir=$1 pid i
    [ -f "$pgdir/pid" ] || return 0
    pid=$(cat "$pgdir/pid")
    if pg_running "$pgdir"; then
        as_postgres "$pgbin/pg_ctl" -D "$pgdir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
            kill -TERM "$pid" 2>/dev/null || true
        for i in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$pgdir/pid"
}

# pg_psql PGDIR PORT ARGS...: psql as the superuser over the private socket.
pg_psql() {
    local pgdir=$1 port=$2
    shift 2
    as_postgres "$pgbin/psql" -h "$pgdir/sock" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "$@"
}

# The MariaDB server drops root for mysql itself when started as root.
mariadb_user=$([ "$(id -u)" -eq 0 ] && echo mysql || true)

# mariadb_init MDIR: a new MariaDB data directory in MDIR/data, owned by mysql (the server
# refuses to run as root), with its socket directory beside it; its root user (no password)
# reaches it only through that private socket.
mariadb_init() {
    local mdir=$1
    # Its own temporary directory too: servers bootstrapping side by side in /tmp remove each
    # other's temporary tables.
    mkdir -p "$mdir/data" "$mdir/sock" "$mdir/tmp"
    : >"$mdir/server.log"
    if [ "$(id -u)" -eq 0 ]; then chown -R mysql: "$mdir"; fi
    chmod 700 "$mdir/data" "$mdir/sock" "$mdir/tmp"
    (cd / && mariadb-install-db --no-defaults ${mariadb_user:+--user=$mariadb_user} \
        --datadir="$mdir/data" --tmpdir="$mdir/tmp" --auth-root-authentication-method=normal \
        --skip-test-db --skip-name-resolve >"$mdir/install.log" 2>&1) ||
        { cat "$mdir/install.log" >&2; return 1; }
}

# mariadb_start MDIR PORT: starts the server on 127.0.0.1:PORT and MDIR/sock/mysqld.sock;
# writes MDIR/pid once it answers.
mariadb_start() {
    local mdir=$1 port=$2 pid i
    rm -f "$mdir/sock/mariadbd.pid"
    (cd / && exec setsid /usr/sbin/mariadbd --no-defaults ${mariadb_user:+--user=$mariadb_user} \
        --datadir="$mdir/data" --tmpdir="$mdir/tmp" --socket="$mdir/sock/mysqld.sock" --port="$port" \
        --bind-address=127.0.0.1 --pid-file="$mdir/sock/mariadbd.pid" \
        --log-error="$mdir/server.log" --skip-name-resolve --character-set-server=utf8mb4 \
        --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=64M --max-connections=200 \
        </dev/null >/dev/null 2>&1) &
    pid=$!
    for i in $(seq 1 300); do
        if mariadb_sql "$mdir" -e "select 1" >/dev/null 2>&1; then
            cat "$mdir/sock/mariadbd.pid" >"$mdir/pid" 2>/dev/null || echo "$pid" >"$mdir/pid"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    return 1
}

# mariadb_stop MDIR: stops the server that mariadb_start recorded; safe to call twice.
mariadb_stop() {
    local mdir=$1 pid i
    [ -f "$mdir/pid" ] || return 0
    pid=$(cat "$mdir/pid")
    if kill -0 "$pid" 2>/dev/null && grep -q mariadbd "/proc/$pid/cmdline" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for i in $(seq 1 300); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$mdir/pid"
}

# mariadb_sql MDIR ARGS...: the client as the server's root over its private socket.
mariadb_sql() {
    local mdir=$1
    shift
    mariadb --no-defaults --socket="$mdir/sock/mysqld.sock" -u root "$@"
}

# write_odbcinst DIR: registers psqlODBC, the SQLite driver and MariaDB's driver in
# DIR/odbcinst.ini.
write_odbcinst() {
    local dir=$1 pgodbc sqliteodbc maodbc
    pgodbc=$(find_driver psqlodbcw.so)
    sqliteodbc=$(find_driver libsqlite3odbc.so)
    maodbc=$(find_driver libmaodbc.so)
    cat >"$dir/odbcinst.ini" <<EOT
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$pgodbc
Threading=0

[SQLite3]
Description=SQLite3 ODBC driver
Driver=$sqliteodbc
Threading=2

[MariaDB Unicode]
Description=MariaDB Connector/ODBC (Unicode)
Driver=$maodbc
Threading=0
EOT
}

# write_ibmi_registration DIR PORT DATABASE: registers the test driver that imitates IBM's IBM i
# Access ODBC Driver (tests/ibmi/ImitationDriver.cpp) in DIR/odbcinst.ini under IBM's name, in
# front of psqlODBC and the PostgreSQL server on PORT. The driver is DIR/ibmi/libcwbodbc.so, a
# link that each build's test run points at its own build of it (tests/ibmi/link-driver.sh).
write_ibmi_registration() {
    local dir=$1 pgodbc
    pgodbc=$(find_driver psqlodbcw.so)
    mkdir -p "$dir/ibmi"
    cat >>"$dir/odbcinst.ini" <<EOT

[IBM i Access ODBC Driver]
Description=Test driver imitating IBM i Access ODBC, forwarding to psqlODBC
Driver=$dir/ibmi/libcwbodbc.so
Threading=0
ForwardDriver=$pgodbc
ForwardPort=$2
ForwardDatabase=$3
EOT
}

# start_test_databases ROOT: throwaway test databases for the calling script (scripts/testdb.sh),
# their settings exported, stopped again when the script exits.
start_test_databases() {
    test_root=$1
    test_state=$(mktemp -d /tmp/as400-tests.XXXXXX)
    chmod 755 "$test_state"
    trap stop_test_databases EXIT
    "$test_root/scripts/testdb.sh" start "$test_state"
    # shellcheck disable=SC1091
    source "$test_state/env.sh"
}

stop_test_databases() {
    "$test_root/scripts/testdb.sh" stop "$test_state" >/dev/null 2>&1 || true
    rm -rf "$test_state"
}

# write_host_provider DIR PORT DATABASE: registers the host test's provider in DIR, pointed at the
# PostgreSQL server on 127.0.0.1:PORT through psqlODBC instead of an IBM i.
write_host_provider() {
    cat >"$1/as400-providers.ini" <<EOT
[IBMDA400.DataSource.1]
Template=DRIVER={PostgreSQL Unicode};SERVER=%HOST%;PORT=$2;DATABASE=$3;UID=%USER%;PWD=%PASSWORD%;BoolsAsChar=0
EOT
}
