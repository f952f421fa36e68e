#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, and only those that are missing.
# Run it as root, or as a user with sudo.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libicu-dev
    qtkeychain-qt6-dev libsodium-dev libfontconfig-dev
    libmicrohttpd-dev libicu-dev libqt6sql6-sqlite libqt6sql6-psql
    # tests, benchmarks and style
    libbenchmark-dev clang-format fonts-dejavu-core
    appstream desktop-file-utils
    # the fuzz harnesses: clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-14-dev
    # a real secret service for the settings tests, on a private session bus
    dbus-daemon gnome-keyring libsecret-1-0
    # a real PostgreSQL server for the high-score service's tests
    postgresql
    # a real X server and a window manager for what only a real display shows, and the tools
    # that read, drive and photograph it
    xvfb xauth x11-utils openbox xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
