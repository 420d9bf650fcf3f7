#!/usr/bin/env bash
# Reads a generated 200,000-row by 10-column workbook as .xlsx, .xlsb and .ods with the engine:
# cells per second and peak memory (goal: at least 2 M cells/s, under 150 MB); and a workbook of
# 100,000 formulas without stored results, calculated as it is read (goal: under 1 s). Where
# LibreOffice is installed, times its headless text export of the same files for comparison.
# Usage: bench/bench_workbook.sh [build-dir] [rows]
set -euo pipefail
build_dir="${1:-build}"
rows="${2:-200000}"
program="$build_dir/bin/bench_workbook"
[ -x "$program" ] || { echo "build first: ninja -C $build_dir bench_workbook"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" generate "$work" "$rows"
ls -l "$work"/bench.*
for file in "$work/bench.xlsx" "$work/bench.xlsb" "$work/bench.ods"; do
  "$program" read "$file"
done
"$program" formulas "$work/bench-formulas.xlsx"

office="$(command -v soffice || command -v libreoffice || true)"
if [ -n "$office" ]; then
  for file in "$work/bench.xlsx" "$work/bench.xlsb" "$work/bench.ods"; do
    start=$(date +%s%N)
    "$office" --headless "-env:UserInstallation=file://$work/profile" \
      --convert-to 'txt:Text - txt - csv (StarCalc):9,34,76' --outdir "$work/out" "$file" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "LibreOffice text export of $(basename "$file"): $(( (end - start) / 1000000 )) ms"
  done
else
  echo "LibreOffice is not installed; no comparison."
fi
