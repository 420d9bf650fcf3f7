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
entry="$prefix/share/applications/tonalith.desktop"
desktop-file-validate "$entry"
# Files opened with the program from a file manager arrive as its arguments.
grep -q "^Exec=.*/bin/tonalith %F\$" "$entry" || { echo "Exec takes no files: $(grep ^Exec= "$entry")"; exit 1; }
mime="$(sed -n 's/^MimeType=//p' "$entry")"
for type in application/vnd.openxmlformats-officedocument.spreadsheetml.sheet application/vnd.ms-excel.sheet.macroEnabled.12 \
            application/vnd.ms-excel.sheet.binary.macroEnabled.12 application/vnd.ms-excel \
            application/vnd.oasis.opendocument.spreadsheet application/vnd.oasis.opendocument.spreadsheet-flat-xml \
            text/csv; do
  case ";$mime" in *";$type;"*) ;; *) echo "MimeType lacks $type"; exit 1 ;; esac
done
# Plain XML would claim every XML file on the system.
case ";$mime" in *";application/xml;"*) echo "MimeType claims every XML file"; exit 1 ;; esac

mkdir -p "$home/config" "$home/temp"
# Started as the entry starts it, with a workbook and a folder: both are listed as a drop lists them.
printf 'Item,Amount\nTea,3\n' > "$home/Budget.csv"
mkdir -p "$home/reports" && printf 'a,b\n' > "$home/reports/Q1.csv"
out=$(cd "$home" && HOME="$home" XDG_CONFIG_HOME="$home/config" TEMP="$home/temp" QT_QPA_PLATFORM=offscreen \
      TONALITH_EXIT_WHEN_SHOWN=1 timeout 60 "$prefix/bin/tonalith" Budget.csv "$home/reports")
echo "$out"
echo "$out" | grep -q "window shown"
echo "$out" | grep -qx "listed: $home/Budget.csv" || { echo "the workbook named on the command line is not listed"; exit 1; }
echo "$out" | grep -qx "listed: $home/reports/Q1.csv" || { echo "the folder named on the command line is not listed"; exit 1; }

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
