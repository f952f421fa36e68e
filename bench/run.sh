#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their table.
#   bench/run.sh          full runs
#   bench/run.sh --quick  one short pass of each, to check that they build and run
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bench_board bench_words bench_game bench_draw bench_server \
    bench_window

args=()
[ "${1:-}" = --quick ] && args+=(--benchmark_min_time=0.001)
for bench in build/release/bench/bench_* build/release/bin/bench_window; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_counters_tabular=true "${args[@]}"
done
