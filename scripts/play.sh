#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and starts it, with a local high-score
# service running beside it for as long as the game runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tambrel tambrel-scores

# The high-score window talks to 127.0.0.1:8471 unless Preferences.ini names another host.
# Start a service there unless one already answers; its scores stay in the user's data folder.
service=
if ! (exec 3<>/dev/tcp/127.0.0.1/8471) 2>/dev/null; then
    log_dir="${XDG_STATE_HOME:-$HOME/.local/state}/tambrel"
    mkdir -p "$log_dir"
    build/release/bin/tambrel-scores --address 127.0.0.1 --port 8471 >>"$log_dir/scores.log" 2>&1 &
    service=$!
fi
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; true' EXIT
build/release/bin/tambrel
