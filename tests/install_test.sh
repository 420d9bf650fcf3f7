#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and the desktop entry, and
# starts the installed program once (offscreen) through its launcher.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$prefix" "$home"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/tonalith lib/tonalith/tonalith lib/tonalith/tonalith-speak lib/tonalith/HAND-M.CUR lib/tonalith/drag.ico lib/tonalith/Samples \
         share/applications/tonalith.desktop share/icons/hicolor/256x256/apps/tonalith.png; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/tonalith.desktop"
grep -q "^Exec=$prefix/bin/tonalith\$" "$prefix/share/applications/tonalith.desktop" || \
  grep -q "^Exec=.*/bin/tonalith\$" "$prefix/share/applications/tonalith.desktop"

mkdir -p "$home/config" "$home/temp"
out=$(HOME="$home" XDG_CONFIG_HOME="$home/config" TEMP="$home/temp" QT_QPA_PLATFORM=offscreen \
      TONALITH_EXIT_WHEN_SHOWN=1 timeout 60 "$prefix/bin/tonalith")
echo "$out"
echo "$out" | grep -q "window shown"

# A stop signal ends the program the way closing the window does.
HOME="$home" XDG_CONFIG_HOME="$home/config" TEMP="$home/temp" QT_QPA_PLATFORM=offscreen "$prefix/bin/tonalith" &
pid=$!
sleep 2
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || { echo "SIGTERM ended the program with status $status"; exit 1; }

# The installed command-line tool converts, speaking through the installed speech worker.
if [ -x "$prefix/lib/tonalith/tonalith-cli" ]; then
  printf 'Item,Amount\nTea,3\n' > "$home/Tea.csv"
  HOME="$home" XDG_CONFIG_HOME="$home/config" TEMP="$home/temp" \
    "$prefix/lib/tonalith/tonalith-cli" convert --quiet --output-dir "$home/out" "$home/Tea.csv"
  [ -s "$home/out/Tea.mp3" ] || { echo "the installed tool made no MP3"; exit 1; }
fi
