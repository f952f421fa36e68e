#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks the installed tree: the program finds
# the word lists of its own Resources folder, and the desktop files pass their validators.
#   install-test.sh CMAKE BUILD_DIR PROBE
set -euo pipefail
cmake_command=$1 build_dir=$2 probe=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

app_dir="$prefix/libexec/tambrel"
for file in "$app_dir/tambrel" "$app_dir/Resources/dictionary_EN.txt" "$app_dir/Resources/dictionary_FR.txt" \
    "$app_dir/Resources/dictionary_RU.txt" "$prefix/share/applications/com.ostrevan.Tambrel.desktop" \
    "$prefix/share/metainfo/com.ostrevan.Tambrel.metainfo.xml" \
    "$prefix/share/icons/hicolor/48x48/apps/com.ostrevan.Tambrel.png" "$prefix/bin/tambrel-scores"; do
    [ -e "$file" ] || { echo "missing from the installed tree: $file"; exit 1; }
done
[ "$(readlink -f "$prefix/bin/tambrel")" = "$(readlink -f "$app_dir/tambrel")" ] || { echo "bin/tambrel does not lead to the program"; exit 1; }

desktop-file-validate "$prefix/share/applications/com.ostrevan.Tambrel.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.ostrevan.Tambrel.metainfo.xml" >/dev/null

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# The game's own code, placed in the installed folder, starts a Russian game from the
# installed word list.
cp "$probe" "$app_dir/"
report=$("$app_dir/$(basename "$probe")" lblRussian)
echo "$report"
grep -q '^game: dictionary=102370 first=абажур letters=9 ' <<<"$report" || { echo "the installed word list did not load"; exit 1; }
rm "$app_dir/$(basename "$probe")"

# The installed program itself starts through its link and waits at the language dialog.
"$prefix/bin/tambrel" &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "the installed program ended at start"
    exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true

# The installed service answers on a free loopback port.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$prefix/bin/tambrel-scores" --address 127.0.0.1 --port "$port" --database "$work/scores.sqlite" >"$work/service.log" 2>&1 &
service=$!
answered=
for _ in $(seq 50); do
    if python3 -c "import urllib.request,sys; urllib.request.urlopen('http://127.0.0.1:$port/tambrel/rest/top', timeout=2)" 2>/dev/null; then
        answered=yes; break
    fi
    sleep 0.2
done
kill "$service"; wait "$service" 2>/dev/null || true
[ -n "$answered" ] || { cat "$work/service.log"; echo "the installed service did not answer"; exit 1; }
echo "installed tree: ok"
