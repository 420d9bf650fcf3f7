#!/usr/bin/env bash
# Workers side by side: the same conversions with one worker and with more, timed in one run so
# that the machine's load of the moment touches both alike. With the default voice (Flite Slt):
#   1. ten small workbooks, --jobs 2 against --jobs 1 (goal: at most 0.6);
#   2. one large workbook of at least four parts, 2 workers against 1 (goal on 2 cores: at most
#      0.6), and with as many workers as the machine has cores;
#   3. the peak memory of the --jobs 2 run of the ten workbooks, all its processes together
#      (goal: under 300 MB).
# Also checks that the MP3s do not depend on the number of workers, and shows the machine's own
# ratio for two at once: two encoders run side by side against one after the other. Where two
# processors share a core's resources that ratio is well above 0.5, and no program does better.
#
# Usage: bench/bench_workers.sh [build-dir] [rounds]
# Each round times every conversion once, alternating; the ratios are of the sums.
set -euo pipefail
build_dir="${1:-build}"
rounds="${2:-3}"
cli="$(cd "$build_dir/bin" && pwd)/tonalith-cli"
[ -x "$cli" ] || { echo "build first: $cli not found"; exit 1; }
cores="$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/books" "$work/large" "$work/config" "$work/temp"
# A settings folder of its own: the default voice, rate and volume.
export XDG_CONFIG_HOME="$work/config" TEMP="$work/temp" TMPDIR="$work/temp"

# Ten reports of 25 to 45 rows, and one long list that the slowest rate cuts into 50-line parts.
regions=(North South East West Central)
for n in $(seq -w 1 10); do
  {
    echo "Item,Region,Count,Price"
    for r in $(seq 1 $((25 + 10#$n * 2))); do
      echo "Item $n-$r,${regions[$((r % 5))]},$(((r * 37 + 10#$n) % 500)),$((r * 13 % 997)).$((r % 100))"
    done
  } > "$work/books/Report $n.csv"
done
{
  echo "Item,Count"
  for r in $(seq 1 190); do echo "Line $r,$((r * 7 % 90))"; done
} > "$work/large/Large.csv"

# Sums the resident memory of a process and all its descendants, in KB.
tree_rss() {
  ps -eo pid=,ppid=,rss= | awk -v root="$1" '
    { parent[$1] = $2; rss[$1] = $3 }
    END {
      for (p in parent) {
        q = p
        while (q != "" && q != root && q != 0 && q != 1) q = parent[q]
        if (q == root) total += rss[p]
      }
      print total + 0
    }'
}

# run NAME JOBS RATE FILES...: converts into out-NAME; sets ms.
run() {
  local name="$1" jobs="$2" rate="$3"
  shift 3
  mkdir -p "$work/out-$name"
  local start end
  start=$(date +%s%N)
  "$cli" convert --quiet --jobs "$jobs" --rate "$rate" --output-dir "$work/out-$name" "$@" >/dev/null ||
    { echo "$name: the conversion failed"; exit 1; }
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  echo "$name: $ms ms"
}

# peak NAME JOBS RATE FILES...: the same, untimed, watching the memory of all its processes
# (the watching takes processor time of its own, so it is kept out of the timed runs); sets
# peak_kb.
peak() {
  local name="$1" jobs="$2" rate="$3" pid now_kb
  shift 3
  mkdir -p "$work/out-$name"
  "$cli" convert --quiet --jobs "$jobs" --rate "$rate" --output-dir "$work/out-$name" "$@" >/dev/null &
  pid=$!
  peak_kb=0
  while kill -0 "$pid" 2>/dev/null; do
    now_kb=$(tree_rss "$pid")
    [ "$now_kb" -gt "$peak_kb" ] && peak_kb=$now_kb
    sleep 0.1
  done
  wait "$pid" || { echo "$name: the conversion failed"; exit 1; }
  echo "$name: peak memory $((peak_kb / 1024)) MB (all processes)"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v goal="$2" 'BEGIN { print (r <= goal) ? "met" : "NOT met" }'; }
same_mp3s() {
  if diff -r -q "$work/out-$1" "$work/out-$2" >/dev/null; then
    echo "MP3s of $1 and $2: the same bytes"
  else
    echo "MP3s of $1 and $2: DIFFERENT"
  fi
}

echo "Machine: $cores cores. Voice: the default (Flite Slt). Rounds: $rounds."
books=("$work"/books/*.csv)
ten1=0 ten2=0 large1=0 large2=0 largeN=0
for round in $(seq 1 "$rounds"); do
  run ten-jobs1 1 0 "${books[@]}"
  ten1=$((ten1 + ms))
  run ten-jobs2 2 0 "${books[@]}"
  ten2=$((ten2 + ms))
  run large-jobs1 1 -10 "$work/large/Large.csv"
  large1=$((large1 + ms))
  run large-jobs2 2 -10 "$work/large/Large.csv"
  large2=$((large2 + ms))
  if [ "$cores" -gt 2 ]; then
    run large-cores "$cores" -10 "$work/large/Large.csv"
    largeN=$((largeN + ms))
  fi
done
same_mp3s ten-jobs1 ten-jobs2
same_mp3s large-jobs1 large-jobs2

# The machine's own ratio: the large workbook's first part, spoken, encoded twice at once against twice
# in a row, with the encoder the conversions use.
wav="$work/machine.wav"
head -n 49 "$work/large/Large.csv" > "$work/machine.txt"
"$(dirname "$cli")/tonalith-speak" "$work/machine.txt" "$wav" "$work/machine.result" -1 100 -10 ""
start=$(date +%s%N)
lame -h --quiet "$wav" "$work/m1.mp3" && lame -h --quiet "$wav" "$work/m2.mp3"
serial=$(($(date +%s%N) - start))
start=$(date +%s%N)
lame -h --quiet "$wav" "$work/m1.mp3" & lame -h --quiet "$wav" "$work/m2.mp3"
wait
side=$(($(date +%s%N) - start))

peak ten-memory 2 0 "${books[@]}"
ten2_peak=$peak_kb

echo "the machine itself, two encoders at once / one after the other: $(ratio "$side" "$serial")"
r=$(ratio "$ten2" "$ten1")
echo "ten workbooks, --jobs 2 / --jobs 1: $r (goal <= 0.6 on 2 or more cores: $(verdict "$r" 0.6))"
r=$(ratio "$large2" "$large1")
echo "one large workbook, 2 workers / 1: $r (goal <= 0.6 on 2 or more cores: $(verdict "$r" 0.6))"
if [ "$largeN" -gt 0 ]; then
  echo "one large workbook, $cores workers / 1: $(ratio "$largeN" "$large1")"
fi
echo "peak memory of --jobs 2 on ten workbooks: $((ten2_peak / 1024)) MB (goal < 300 MB:" \
  "$( [ "$ten2_peak" -lt $((300 * 1024)) ] && echo met || echo NOT met))"
