# Starts an unlocked keyring on the session bus that dbus-run-session made, in a throw-away
# home, then runs the given command against it.
set -eu
HOME=$(mktemp -d)
export HOME XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$HOME"
trap 'rm -rf "$HOME"' EXIT
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
