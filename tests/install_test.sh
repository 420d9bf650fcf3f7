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
         share/applications/tonalith.desktop share/icons/hicolor/256x256/apps/tonalith.png \
         share/metainfo/example.quilvara.tonalith.metainfo.xml share/man/man1/tonalith.1 share/man/man1/tonalith-cli.1; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
entry="$prefix/share/applications/tonalith.desktop"
desktop-file-validate "$entry"
# The entry starts the launcher of this installation, wherever it was installed, and files
# opened with the program from a file manager arrive as its arguments.
grep -qx "Exec=$prefix/bin/tonalith %F" "$entry" || { echo "Exec is not this installation's launcher with files: $(grep ^Exec= "$entry")"; exit 1; }
mime="$(sed -n 's/^MimeType=//p' "$entry")"
for type in application/vnd.openxmlformats-officedocument.spreadsheetml.sheet application/vnd.ms-excel.sheet.macroEnabled.12 \
            application/vnd.ms-excel.sheet.binary.macroEnabled.12 application/vnd.ms-excel \
            application/vnd.oasis.opendocument.spreadsheet application/vnd.oasis.opendocument.spreadsheet-flat-xml \
            text/csv; do
  case ";$mime" in *";$type;"*) ;; *) echo "MimeType lacks $type"; exit 1 ;; esac
done
# Plain XML would claim every XML file on the system.
case ";$mime" in *";application/xml;"*) echo "MimeType claims every XML file"; exit 1 ;; esac

# What software centres and man read.
appstreamcli validate --no-net "$prefix/share/metainfo/example.quilvara.tonalith.metainfo.xml"
for page in tonalith tonalith-cli; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$prefix/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || { echo "man page $page: $warnings"; exit 1; }
done

mkdir -p "$home/config" "$home/temp"
# Started as the entry starts it, with a workbook and a folder: both are listed as a drop lists them.
printf 'Item,Amount\nTea,3\n' > "$home/Budget.csv"
mkdir -p "$home/reports" && printf 'a,b\n' > "$home/reports/Q1.csv"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
read -r -a command <<< "${exec_line% %F}"
out=$(cd "$home" && HOME="$home" XDG_CONFIG_HOME="$home/config" TEMP="$home/temp" QT_QPA_PLATFORM=offscreen \
      TONALITH_EXIT_WHEN_SHOWN=1 timeout 60 "${command[@]}" Budget.csv "$home/reports")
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

# A Debian package of the same files, installed under /usr and depending on what it needs.
package_dir="$(mktemp -d)"
trap 'rm -rf "$prefix" "$home" "$package_dir"' EXIT
cpack -G DEB -B "$package_dir" --config "$build_dir/CPackConfig.cmake" >/dev/null
deb=("$package_dir"/tonalith_*.deb)
info="$(dpkg-deb --info "${deb[0]}")"
echo "$info" | grep "Depends:"
for dependency in lame libqt6widgets6 libespeak-ng1 libflite1 qt6-qpa-plugins; do
  echo "$info" | grep -q "^ Depends:.*\b$dependency\b" || { echo "the package does not depend on $dependency"; exit 1; }
done
dpkg-deb --fsys-tarfile "${deb[0]}" | tar -xO ./usr/share/applications/tonalith.desktop | grep -qx "Exec=/usr/bin/tonalith %F" \
  || { echo "the package's desktop entry does not start /usr/bin/tonalith"; exit 1; }
