#!/usr/bin/env bash
# Formulas calculated while a workbook is read, on workbooks bench_formulas generates:
# - 100,000 mixed formulas without stored results against the same file with them (goal: at
#   most 3 times as long) and against LibreOffice's load, recalculation and export of it (goal:
#   at most 0.25 times as long; skipped where LibreOffice is not installed);
# - running totals down 100,000 rows (goal: under 2 s);
# - peak memory for three sheets of 2 million cells with one formula against without it (goal:
#   at most 1.5 times).
# Each read runs in a process of its own. Times are elapsed; processor times are printed too.
# Usage: bench/bench_formulas.sh [build-dir]
set -euo pipefail
build_dir="${1:-build}"
program="$build_dir/bin/bench_formulas"
[ -x "$program" ] || { echo "build first: cmake --build $build_dir --target bench_formulas"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" generate "$work"

# The best of three runs of a command's figure (seconds, processor or megabytes).
measure() {
  local field="$1" file="$2" best=""
  for _ in 1 2 3; do
    local output value
    output="$("$program" read "$file")"
    echo "$output" | head -n 1 >&2
    value="$(echo "$output" | sed -n "s/.*$field=\([0-9.]*\).*/\1/p")"
    if [ -z "$best" ] || awk "BEGIN { exit !($value < $best) }"; then best="$value"; fi
  done
  echo "$best"
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
verdict() { awk "BEGIN { exit !($1 <= $2) }" && echo met || echo "NOT met"; }

stored="$(measure seconds "$work/mixed-stored.xlsx")"
calculated="$(measure seconds "$work/mixed.xlsx")"
stored_cpu="$(measure processor "$work/mixed-stored.xlsx")"
calculated_cpu="$(measure processor "$work/mixed.xlsx")"
r="$(ratio "$calculated" "$stored")"
echo "100,000 formulas calculated: ${calculated} s against ${stored} s with stored results: ${r}x" \
  "(processor time ${calculated_cpu} s against ${stored_cpu} s: $(ratio "$calculated_cpu" "$stored_cpu")x);" \
  "goal at most 3x: $(verdict "$r" 3)"

office="$(command -v soffice || command -v libreoffice || true)"
if [ -n "$office" ]; then
  profile="file://$work/profile"
  "$office" --headless "-env:UserInstallation=$profile" --convert-to csv --outdir "$work/warm" \
    "$work/mixed-stored.xlsx" >/dev/null 2>&1 || true  # the first start sets up the profile
  best=""
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$office" --headless "-env:UserInstallation=$profile" --convert-to csv --outdir "$work/out" \
      "$work/mixed.xlsx" >/dev/null 2>&1
    end=$(date +%s%N)
    seconds="$(awk "BEGIN { printf \"%.3f\", ($end - $start) / 1e9 }")"
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best="$seconds"; fi
  done
  r="$(ratio "$calculated" "$best")"
  echo "LibreOffice loads, recalculates and exports the same file in ${best} s: ${r}x; goal at most 0.25x:" \
    "$(verdict "$r" 0.25)"
else
  echo "LibreOffice is not installed: no comparison with its recalculation."
fi

running="$(measure seconds "$work/running.xlsx")"
echo "Running totals down 100,000 rows: ${running} s; goal under 2 s: $(verdict "$running" 2)"

without="$(measure megabytes "$work/big.xlsx")"
with="$(measure megabytes "$work/big-formula.xlsx")"
r="$(ratio "$with" "$without")"
echo "6 million cells: peak ${with} MB with one formula, ${without} MB without: ${r}x; goal at most 1.5x:" \
  "$(verdict "$r" 1.5)"
