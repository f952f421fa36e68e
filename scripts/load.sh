#!/usr/bin/env bash
# Puts the high-score service under load and faults in a release build, with SQLite and then
# with a throw-away PostgreSQL cluster, and prints the figures: a mixed load of "add" and "top"
# (every acknowledged submission must be stored, no error but 429), a SIGKILL of the service in
# the middle of a load and a restart, and a crash and restart of the database server.
#   scripts/load.sh [requests] [clients]    10000 requests from 64 clients unless told
# TAMBREL_LOAD_ADD_SHARE (0.1 here), TAMBREL_LOAD_ACCOUNTS and TAMBREL_LOAD_SEED change the mix;
# TAMBREL_LOAD_DATABASES=sqlite or =postgres runs one of the two.
set -euo pipefail
cd "$(dirname "$0")/.."

requests=${1:-10000}
clients=${2:-64}
if ! [[ $requests =~ ^[0-9]+$ && $clients =~ ^[0-9]+$ ]] || [ "$requests" -eq 0 ] ||
    [ "$clients" -eq 0 ] || [ "$clients" -gt 256 ]; then
    echo "usage: $0 [requests] [clients (1 to 256)]" >&2
    exit 2
fi

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tst_ServiceLoad tambrel-scores

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
export TAMBREL_LOAD_REQUESTS=$requests
export TAMBREL_LOAD_CLIENTS=$clients
export TAMBREL_LOAD_ADD_SHARE=${TAMBREL_LOAD_ADD_SHARE:-0.1}
# Qt Test stops a test function after five minutes unless told otherwise; each run here is
# bounded by its request count and the test's own time-outs instead.
export QTEST_FUNCTION_TIMEOUT=$((4 * 3600 * 1000))
# Each client keeps one connection open, and the service one socket per client.
ulimit -n 4096 2>/dev/null || true

test=build/release/bin/tst_ServiceLoad
databases=${TAMBREL_LOAD_DATABASES:-sqlite postgres}
for database in $databases; do
    echo "== $database"
    case $database in
    sqlite) "$test" ;;
    postgres) bash tests/server/with-postgres.sh "$test" ;;
    *)
        echo "unknown database $database" >&2
        exit 2
        ;;
    esac
done
