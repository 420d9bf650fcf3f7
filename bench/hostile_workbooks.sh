#!/usr/bin/env bash
# Tiny hostile workbooks against the whole tool: each must be refused (or read) within 256 MB
# of memory and one minute, and the text that reaches the disk must stay within the 1 GB
# bound of one workbook. Makes the files with python3, runs `tonalith-cli text` on each
# (its text going to a file, as a conversion's does) and prints peak memory, time and bytes.
# Usage: bench/hostile_workbooks.sh [build-dir]
set -euo pipefail
build_dir="${1:-build}"
cli="$build_dir/bin/tonalith-cli"
[ -x "$cli" ] || { echo "build first: ninja -C $build_dir tonalith-cli"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$(dirname "$0")/../tests/data/xls/kinds.xls" <<'PY'
import shutil, sys, zipfile
work, small_xls = sys.argv[1], sys.argv[2]
long_text = "a" * 131000
ods_head = ('<?xml version="1.0"?><office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>')
ods_tail = '</office:spreadsheet></office:body></office:document-content>'

def ods(name, tables):
    with zipfile.ZipFile(f"{work}/{name}", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", ods_head + tables + ods_tail)

cell = ('<table:table-cell table:number-columns-repeated="16384" office:value-type="string"><text:p>'
        + long_text + '</text:p></table:table-cell>')
ods("wide.ods", '<table:table table:name="S"><table:table-row>' + cell + '</table:table-row></table:table>')
ods("tall.ods", '<table:table table:name="S"><table:table-row table:number-rows-repeated="1048576">' + cell
    + '</table:table-row></table:table>')
ods("sheets.ods", "".join(f'<table:table table:name="S{i}"/>' for i in range(100000)))

main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
def xlsx(name, sheet_xml, sheets, shared=None):
    with zipfile.ZipFile(f"{work}/{name}", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="r" Type="{rel}/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets>'
                   + "".join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="s{i}"/>' for i in range(sheets))
                   + '</sheets></workbook>')
        rels = "".join(f'<Relationship Id="s{i}" Type="{rel}/worksheet" Target="worksheets/sheet.xml"/>'
                       for i in range(sheets))
        if shared is not None:
            rels += f'<Relationship Id="t" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/>'
            z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{main}"><si><t>{shared}</t></si></sst>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}">{rels}</Relationships>')
        z.writestr("xl/worksheets/sheet.xml", f'<worksheet xmlns="{main}"><sheetData>{sheet_xml}</sheetData></worksheet>')

xlsx("corner.xlsx", '<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row><row r="1048576">'
     '<c r="XFD1048576" t="inlineStr"><is><t>z</t></is></c></row>', 1)
rows = "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>' for r in range(1, 8001))
xlsx("repeat.xlsx", rows, 1000, long_text)

shutil.copy(small_xls, f"{work}/sparse.xls")  # a real workbook grown to 3 GB of nothing
with open(f"{work}/sparse.xls", "r+b") as f:
    f.truncate(3 << 30)
PY

ls -l "$work"
status=0
for file in "$work"/*; do
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/peak" "$cli" text "$file" >"$work/text" 2>"$work/err" || true
  end=$(date +%s%N)
  peak_kb=$(tail -1 "$work/peak")
  bytes=$(stat -c %s "$work/text")
  ms=$(( (end - start) / 1000000 ))
  echo "$(basename "$file"): peak $((peak_kb / 1024)) MB, $ms ms, $bytes bytes of text; $(head -c 160 "$work/err")"
  if [ "$peak_kb" -gt $((256 * 1024)) ] || [ "$ms" -gt 60000 ] || [ "$bytes" -gt $((1 << 30)) ]; then
    echo "  over the bound"
    status=1
  fi
  rm -f "$work/text"
done
exit $status
