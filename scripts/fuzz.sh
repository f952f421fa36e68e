#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset fuzz: clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them for a while.
#   scripts/fuzz.sh [seconds-per-harness]      60 seconds each unless told
# The saved findings under fuzz/regressions/<harness>/ are replayed first, so they stay fixed.
# Fuzzing starts from a temporary copy of fuzz/corpus/<harness>/: what it discovers is thrown
# away, and the committed corpus only changes by hand. Any crash, sanitizer report or timeout
# fails the script; the input that caused it is kept under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [seconds-per-harness]" >&2
    exit 2
fi

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target tambrel_fuzzers

bin=build/fuzz/bin
findings=build/fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d "${TMPDIR:-/tmp}/tambrel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The harnesses' own temporary files land here too, and go with it even after a crash.
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

# The longest input worth trying: word files are read whole, settings files are small, and a
# query is refused past TInputRules::MaxQueryBytes (5576), so a little more tests the limit.
declare -A max_len=([wordfile]=4096 [answer]=2048 [settings]=2048 [query]=6144)
harnesses=(wordfile answer settings query)

failed=()

# What went wrong, from a harness's log: its own message or the sanitizer's, and the top of the
# first stack trace.
show_problem() {
    grep -aE '^(fuzz_[a-z]+: |SUMMARY: |==[0-9]+==ERROR: )|runtime error: ' "$1" | head -n 5 |
        cut -c1-400 || true
    grep -aE '^ +#[0-9]+ ' "$1" | head -n 12 || true
}

replay() {
    local name=$1 file
    [ -d "fuzz/regressions/$name" ] || return 0
    for file in "fuzz/regressions/$name"/*; do
        [ -f "$file" ] || continue
        if ! "$bin/fuzz_$name" -timeout=10 -runs=1 "$file" >"$work/replay.log" 2>&1; then
            show_problem "$work/replay.log"
            echo "FAILED: fuzz_$name still fails on its saved finding $file"
            echo "  replay: $bin/fuzz_$name $file"
            failed+=("$name (regression $file)")
        fi
    done
}

run() {
    local name=$1
    local corpus=$work/corpus/$name
    mkdir -p "$corpus"
    cp -r "fuzz/corpus/$name/." "$corpus/"
    local options=(-max_total_time="$seconds" -timeout=10 -max_len="${max_len[$name]}"
        -artifact_prefix="$findings/$name-" -print_final_stats=1)
    [ -f "fuzz/dictionaries/$name.dict" ] && options+=(-dict="fuzz/dictionaries/$name.dict")
    echo "==== fuzz_$name for $seconds s"
    if "$bin/fuzz_$name" "${options[@]}" "$corpus" >"$work/$name.log" 2>&1; then
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work/$name.log" || true
        return 0
    fi
    show_problem "$work/$name.log"
    local artifact
    artifact=$(grep -oE 'Test unit written to [^ ]+' "$work/$name.log" | tail -n 1 | cut -d' ' -f5)
    echo "FAILED: fuzz_$name found a problem"
    echo "  reproducer: ${artifact:-(none written; see the log above)}"
    [ -n "$artifact" ] && echo "  replay: $bin/fuzz_$name $artifact"
    failed+=("$name ($artifact)")
}

for name in "${harnesses[@]}"; do
    if [ ! -x "$bin/fuzz_$name" ]; then
        echo "==== fuzz_$name was not built (its sources are missing); skipped"
        continue
    fi
    replay "$name"
done
for name in "${harnesses[@]}"; do
    if [ -x "$bin/fuzz_$name" ]; then
        run "$name"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
echo "Fuzzing passed: ${harnesses[*]}, $seconds s each."
