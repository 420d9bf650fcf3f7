#!/usr/bin/env bash
# Takes the README's pictures: starts the program under Xvfb with fresh settings and grabs the
# window at its design size (docs/window.png) and filling the screen (docs/window-maximised.png),
# the Add Voices question (docs/add-voices.png) and the "?" advice
# (docs/advice.png). The program runs as a user "me" whose home folder is /home/me: a private
# mount namespace puts an empty /home in place, so the pictures show the paths a user would see
# and nothing of the machine that took them. Needs xvfb, x11-apps (xwd), xdotool, imagemagick
# and util-linux (unshare), which only this script uses.
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/bin/tonalith}")"
docs="${2:-docs}"
mkdir -p "$docs"

display=":97"
trap 'kill "${app:-}" 2>/dev/null || true; sleep 0.5; kill "${xvfb:-}" 2>/dev/null || true' EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
sleep 1
DISPLAY="$display" PROGRAM="$program" unshare --user --map-root-user --mount sh -c '
  mount -t tmpfs none /home
  mkdir -p /home/me/Desktop /home/me/.config /home/me/.cache/tmp
  cd /home/me
  HOME=/home/me XDG_CONFIG_HOME=/home/me/.config TEMP=/home/me/.cache/tmp exec "$PROGRAM"' &
app=$!

x() { DISPLAY="$display" "$@"; }
for _ in $(seq 50); do
  id=$(x xdotool search --name '^Tonalith$' 2>/dev/null | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.2
done
[ -n "${id:-}" ] || { echo "the window did not appear"; exit 1; }
sleep 1

grab() {  # window id, output file
  x xwd -id "$1" -silent | "$(command -v /usr/bin/convert || command -v convert)" xwd:- "$2"
  echo "wrote $2"
}
# The message box that a click at (x, y) in the window opens: the new window with the same title.
message_after_click() {
  x xdotool mousemove --window "$id" "$1" "$2" click 1
  for _ in $(seq 25); do
    sleep 0.2
    box=$(x xdotool search --onlyvisible --name '^Tonalith$' 2>/dev/null | grep -vx "$id" | tail -n1 || true)
    [ -n "$box" ] && break
  done
  [ -n "${box:-}" ] || { echo "no message box appeared"; exit 1; }
  sleep 0.5
}

# Load the sample workbooks so the list shows something, and decline opening their folder.
x xdotool mousemove --window "$id" 400 224 click 1
sleep 1
x xdotool key Escape
sleep 1
x xdotool mousemove --window "$id" 268 500
sleep 0.5
grab "$id" "$docs/window.png"

# The window filling the screen, as maximised (Xvfb has no window manager to maximise it).
x xdotool windowsize --sync "$id" 1024 768
sleep 1
grab "$id" "$docs/window-maximised.png"
x xdotool windowsize --sync "$id" 536 648
sleep 1

# "Add Voices" (answered No), then "?" (closed with OK).
message_after_click 336 427
grab "$box" "$docs/add-voices.png"
x xdotool key Escape
sleep 0.5
message_after_click 516 627
grab "$box" "$docs/advice.png"
x xdotool key Return
