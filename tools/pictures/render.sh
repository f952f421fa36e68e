#!/usr/bin/env bash
# Renders the hand-drawn SVGs in assets/pictures to the PNGs the game loads, next to their sources.
# Installs rsvg-convert (Debian package librsvg2-bin) when it is missing. Run it again after editing a picture.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v rsvg-convert >/dev/null 2>&1; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: librsvg2-bin"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends librsvg2-bin
fi

# Pixel sizes per picture. The buttons and flags are drawn on a 64 grid and rendered once at that size;
# the desktop wants the application icon at several sizes, so it gets one file per size, named after it.
sizes_of() {
    case "$1" in
        app_icon) echo "16 24 32 48 64 128 256" ;;
        *) echo "64" ;;
    esac
}
multi_size() { [ "$1" = app_icon ]; }

dir=assets/pictures
shopt -s nullglob
svgs=("$dir"/*.svg)
[ ${#svgs[@]} -gt 0 ] || { echo "No SVG files in $dir" >&2; exit 1; }

for svg in "${svgs[@]}"; do
    name=$(basename "$svg" .svg)
    for size in $(sizes_of "$name"); do
        if multi_size "$name"; then out="$dir/${name}_$size.png"; else out="$dir/$name.png"; fi
        # Write beside the target and move into place, so a failed render never leaves half a PNG.
        rsvg-convert --format=png --width="$size" --height="$size" --output="$out.tmp" "$svg"
        mv -f "$out.tmp" "$out"
        echo "$out (${size}x$size)"
    done
done
