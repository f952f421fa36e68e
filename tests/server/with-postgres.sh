#!/usr/bin/env bash
# Runs a command against a throw-away PostgreSQL server: a new cluster in a temporary folder,
# listening on a free port of 127.0.0.1 only, stopped and removed however the command ends.
#   tests/server/with-postgres.sh COMMAND [ARGUMENT...]
# The command finds the database in TAMBREL_TEST_POSTGRES (a libpq connection string for the
# service's role, whose password is in PGPASSWORD, where libpq looks for it) and in
# TAMBREL_TEST_POSTGRES_ADMIN (the same database as the cluster's superuser).
# TAMBREL_TEST_POSTGRES_SERVER names a script that takes the server away ("stop", as abruptly as
# a crash) and brings it back on the same port ("start").
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "with-postgres.sh: PostgreSQL is not installed; run scripts/install-deps.sh" >&2
    exit 1
fi

# PostgreSQL refuses to run as root; then the cluster belongs to the postgres user, and its
# folder must lie where that user can reach it.
as_owner=()
parent=${TMPDIR:-/tmp}
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u postgres --)
    parent=/tmp
fi
dir=$(mktemp -d "$parent/tambrel-pg.XXXXXX")

# Runs a PostgreSQL program as the cluster's owner, from a folder that owner can enter.
pg() {
    (cd "$dir" && "${as_owner[@]}" "$@")
}

cleanup() {
    pg "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[ ${#as_owner[@]} -eq 0 ] || chown postgres: "$dir"
chmod 700 "$dir"

random_password() {
    od -An -N16 -tx1 /dev/urandom | tr -d ' \n'
}
admin_password=$(random_password)
service_password=$(random_password)
(umask 077 && printf '%s\n' "$admin_password" >"$dir/admin-password")
[ ${#as_owner[@]} -eq 0 ] || chown postgres: "$dir/admin-password"

# Passwords over TCP (as a real deployment would have them), no password on the private socket.
if ! pg "$bin/initdb" -D "$dir/data" -U tambrel_admin --pwfile="$dir/admin-password" \
    --auth-host=scram-sha-256 --auth-local=trust -E UTF8 --no-locale --no-sync \
    >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
fi

# A random free port; another program may take it between the check and the start, so a few
# tries. It lies below the kernel's range of ephemeral ports: while the server is stopped, a
# client's connection attempt could otherwise be given that very port as its own and connect to
# itself, which holds the port and keeps the server from starting again.
ephemeral_low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
[ "$ephemeral_low" -gt 12000 ] || ephemeral_low=32768
port=
for _ in 1 2 3 4 5 6 7 8 9 10; do
    candidate=$((10000 + RANDOM % (ephemeral_low - 10000)))
    if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        continue
    fi
    server_options="-c listen_addresses=127.0.0.1 -p $candidate -k $dir -c fsync=off"
    if pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$server_options" \
        start >/dev/null; then
        port=$candidate
        break
    fi
done
if [ -z "$port" ]; then
    echo "with-postgres.sh: the server did not start" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
fi

pg "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U tambrel_admin -d postgres \
    -c "CREATE ROLE tambrel_scores LOGIN PASSWORD '$service_password'" \
    -c "CREATE DATABASE tambrel_test OWNER tambrel_scores" >/dev/null

control=$dir/server-control
{
    echo '#!/usr/bin/env bash'
    echo 'set -euo pipefail'
    printf 'cd %q\n' "$dir"
    echo 'case "${1:-}" in'
    printf 'stop) exec %s %q -D %q -m immediate -w stop >/dev/null ;;\n' \
        "${as_owner[*]}" "$bin/pg_ctl" "$dir/data"
    printf 'start) exec %s %q -D %q -l %q -w -t 60 -o %q start >/dev/null ;;\n' \
        "${as_owner[*]}" "$bin/pg_ctl" "$dir/data" "$dir/server.log" "$server_options"
    echo '*) echo "usage: $0 stop|start" >&2; exit 2 ;;'
    echo 'esac'
} >"$control"
chmod 755 "$control"

export TAMBREL_TEST_POSTGRES_SERVER=$control
export TAMBREL_TEST_POSTGRES="host=127.0.0.1 port=$port dbname=tambrel_test user=tambrel_scores"
export PGPASSWORD=$service_password
export TAMBREL_TEST_POSTGRES_ADMIN="host=127.0.0.1 port=$port dbname=tambrel_test user=tambrel_admin password=$admin_password"

status=0
"$@" || status=$?
exit "$status"
