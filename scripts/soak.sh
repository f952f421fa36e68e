#!/usr/bin/env bash
# Builds the soak with AddressSanitizer and UndefinedBehaviorSanitizer and plays random games
# with every word list for as long as asked, checking the rules after every operation.
#   scripts/soak.sh [seconds]          300 seconds unless told, shared by the three word lists
# TAMBREL_SOAK_SEED=<n> replays a run (a failure prints its seed); TAMBREL_SOAK_LISTS=FR plays
# one list. The build is the debug preset's, or the folder named by TAMBREL_SOAK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [seconds]" >&2
    exit 2
fi

bash scripts/install-deps.sh
if [ -n "${TAMBREL_SOAK_BUILD_DIR:-}" ]; then
    build=$TAMBREL_SOAK_BUILD_DIR
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMBREL_SANITIZE=ON \
        -DTAMBREL_WERROR=ON -DBUILD_TESTING=ON >/dev/null
else
    build=build/debug
    cmake --preset debug >/dev/null
fi
cmake --build "$build" --target tst_Soak

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TAMBREL_SOAK_SECONDS=$seconds
# Qt Test stops a test function after five minutes unless told otherwise.
export QTEST_FUNCTION_TIMEOUT=$(( (seconds + 600) * 1000 ))
# A fresh seed each run, so long runs do not replay the same games.
export TAMBREL_SOAK_SEED=${TAMBREL_SOAK_SEED:-$(( (RANDOM << 15 | RANDOM) % 2000000000 + 1 ))}
echo "Soak for $seconds s with seed $TAMBREL_SOAK_SEED"
echo "(replay: TAMBREL_SOAK_SEED=$TAMBREL_SOAK_SEED $0 $seconds)"

exec "$build/bin/tst_Soak"
