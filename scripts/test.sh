#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
#   scripts/test.sh                 the sanitizer build, then the release build
#   scripts/test.sh debug|release   one of them
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(debug release)

export QT_QPA_PLATFORM=offscreen
# Sanitizer findings fail the test that hit them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for preset in "${presets[@]}"; do
    echo "==== $preset build"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
