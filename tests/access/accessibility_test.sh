#!/usr/bin/env bash
# Reads the real window as a screen reader does (AT-SPI, under Xvfb) and works it with key
# presses alone: see window_by_keyboard.py. Skips (exit 77) only where no accessibility bus can
# start: no X server to run, no session bus, or no AT-SPI bus launcher.
set -euo pipefail
build_dir="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "SKIPPED: $*"; exit 77; }

command -v Xvfb >/dev/null || skip "no Xvfb to run the window on"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session for a session bus"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "no AT-SPI bus launcher (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no AT-SPI client for Python (python3-pyatspi)"
command -v xdotool >/dev/null || skip "no xdotool to press keys"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and says which.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(head -n1 "$work/display")"

mkdir -p "$work/home/Desktop" "$work/home/.config" "$work/temp"
cp "$here/../../samples/Contact List.csv" "$work/home/Contacts.csv"
printf 'Item,Amount\nTea,3\n' >"$work/home/Tea.csv"

export DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TEMP="$work/temp"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
unset SESSION_MANAGER XDG_SESSION_TYPE
export PROGRAM="$build_dir/bin/tonalith"
cd "$work/home"
dbus-run-session -- /usr/bin/python3 "$here/window_by_keyboard.py"
