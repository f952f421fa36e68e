#!/usr/bin/env bash
# Start-up figures under Xvfb, side by side in one run:
#   start -> main window mapped (MapNotify on the root window), medians of 5 after a warm-up,
#   for a bare Qt window of 780 x 397 (built here) and for the game, each run in a fresh HOME;
#   RSS at start (the game waits in its language dialog); RSS and peak RSS in a game per language,
#   after a click on the language's flag.
#   bench/startup.sh [path/to/tambrel]   (default: the release build, built if missing)
#   BEFORE=path/to/older/tambrel adds an older build to the start-up rounds; RUNS=n sets the rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

game=${1:-build/release/bin/tambrel}
if [ $# -eq 0 ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target tambrel >/dev/null
fi
game=$(readlink -f "$game")
runs=${RUNS:-5}

work=$(mktemp -d)
cleanup() {
    [ -n "${xev_pid:-}" ] && kill "$xev_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The bare window: what Qt itself costs to map a window of the game's size.
cat >"$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QWidget>
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(780, 397);
    window.show();
    return app.exec();
}
CPP
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bare" "$work/bare.cpp" $(pkg-config --cflags --libs Qt6Widgets)

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

# Every top-level window mapped, with the time it was seen.
maps=$work/maps
: >"$maps"
stdbuf -oL xev -root -event substructure | while IFS= read -r line; do
    case $line in MapNotify*) echo "$EPOCHREALTIME" >>"$maps" ;; esac
done &
xev_pid=$!
sleep 0.3

# Starts a program in a fresh HOME and sets $mapped_ms to the milliseconds until its first
# window mapped; leaves it running with its pid in $app_pid.
start_timed() {
    local home
    home=$(mktemp -d -p "$work")
    local before
    before=$(wc -l <"$maps")
    local t0=$EPOCHREALTIME
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb \
        "$@" >/dev/null 2>&1 &
    app_pid=$!
    for _ in $(seq 5000); do
        [ "$(wc -l <"$maps")" -gt "$before" ] && break
        sleep 0.001
    done
    local t1
    t1=$(sed -n "$((before + 1))p" "$maps")
    mapped_ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
}

stop_app() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

rss_mb() { awk -v k="$2" '$1 == k":" { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Each round starts every program once, in turn, so that a change in the machine's load touches
# all of them alike; the figures are medians over the rounds, after one warm-up round.
labels=("bare Qt window 780 x 397" "Tambrel")
programs=("$work/bare" "$game")
if [ -n "${BEFORE:-}" ]; then
    labels+=("Tambrel before")
    programs+=("$(readlink -f "$BEFORE")")
fi
declare -A times rss
for round in $(seq 0 "$runs"); do
    for i in "${!programs[@]}"; do
        start_timed "${programs[$i]}"
        sleep 1
        if [ "$round" -gt 0 ]; then
            times[$i]+="$mapped_ms "
            rss[$i]+="$(rss_mb "$app_pid" VmRSS) "
        fi
        stop_app
    done
done

echo "| program | start -> window mapped (median of $runs) | RSS at start | runs (ms) |"
echo "|---|---|---|---|"
declare -A medians
for i in "${!programs[@]}"; do
    # shellcheck disable=SC2086
    medians[$i]=$(printf '%s\n' ${times[$i]} | median)
    # shellcheck disable=SC2086
    printf '| %s | %s ms | %s MB | %s|\n' "${labels[$i]}" "${medians[$i]}" \
        "$(printf '%s\n' ${rss[$i]} | median)" "${times[$i]}"
done
echo
for i in "${!programs[@]}"; do
    [ "$i" -eq 0 ] && continue
    awk -v g="${medians[$i]}" -v b="${medians[0]}" -v l="${labels[$i]}" \
        'BEGIN { printf "start-up ratio, %s: %.2f x bare Qt\n", l, g / b }'
done
echo

# RSS in a game: a click on the flag in the language dialog, then the game settles.
echo "| program | language | RSS in a game | peak RSS |"
echo "|---|---|---|---|"
flag_y=(85 140 194)
codes=(EN FR RU)
for p in "${!programs[@]}"; do
    [ "$p" -eq 0 ] && continue
    for i in 0 1 2; do
        start_timed "${programs[$p]}"
        dialog=""
        for _ in $(seq 200); do
            # The main window may carry the dialog's caption too: the dialog is the small one.
            for id in $(xdotool search --onlyvisible --pid "$app_pid" --name '^New Game$' 2>/dev/null); do
                width=$(xwininfo -id "$id" | awk '/Width:/ { print $2 }')
                [ "${width:-0}" -lt 400 ] && dialog=$id
            done
            [ -n "$dialog" ] && break
            sleep 0.02
        done
        sleep 0.5
        [ -n "$dialog" ] || echo "no language dialog found" >&2
        xdotool mousemove --window "$dialog" 66 "${flag_y[$i]}" click 1
        sleep 2
        printf '| %s | %s | %s MB | %s MB |\n' "${labels[$p]}" "${codes[$i]}" \
            "$(rss_mb "$app_pid" VmRSS)" "$(rss_mb "$app_pid" VmHWM)"
        stop_app
    done
done
