#!/usr/bin/env bash
# Kills `tonalith-cli convert` with SIGKILL at random moments of a multi-chunk conversion, and
# also 1 to 8 ms after a Ctrl-C, while the tool stops and removes its run folder; then checks
# that nothing is left behind: no speech worker or encoder still running once the tool is gone,
# nothing at all in TEMP after the next start of the tool, no unfinished MP3 in the output folder.
#
#   bash tests/kill_trials.sh BUILD_DIR [TRIALS]      (TRIALS of each kind: 20 by default)
#   KEEP_WORK=1 keeps the trial folder for a look at what was left.
#
# Exit status 0 when every trial left nothing behind, 1 otherwise.
set -euo pipefail

build=${1:?usage: kill_trials.sh BUILD_DIR [TRIALS]}
trials=${2:-20}
cli=$(cd "$build" && pwd)/bin/tonalith-cli
[ -x "$cli" ] || { echo "kill_trials: no $cli (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export TEMP="$work/temp" TMPDIR="$work/temp" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$TEMP" "$XDG_CONFIG_HOME" "$work/books" "$work/out"

# A workbook cut into three chunks at the slowest rate, yet short to speak.
book="$work/books/Ledger.csv"
{
  echo "Item,Count"
  for i in $(seq 1 120); do echo "a $i,$((i * 7))"; done
} > "$book"
small="$work/books/Small.csv"
printf 'Item,Amount\nTea,3\n' > "$small"

convert() { "$cli" convert --quiet --rate -10 --output-dir "$work/out" "$@"; }

# Processes whose command line names this script's TEMP: the tool's speech workers and encoders.
children_left() {
  local pid found=""
  for pid in /proc/[0-9]*; do
    if tr '\0' ' ' 2>/dev/null < "$pid/cmdline" | grep -qF -- "$TEMP/"; then
      found="$found ${pid#/proc/}"
    fi
  done
  echo "$found"
}

# A whole run first, for how long one lasts: the kills fall anywhere within it.
start=$(date +%s%N)
convert "$book" > /dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
rm -f "$work/out/Ledger.mp3"

sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

failures=0
# The first half of the trials kill outright; the second half press Ctrl-C first and kill while
# the tool stops, which is when it removes its run folder.
for trial in $(seq 1 "$((trials * 2))"); do
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (full_ms > 1 ? full_ms : 1) ))
  # Started directly, not through the function: $! must be the tool itself, not a subshell.
  "$cli" convert --quiet --rate -10 --output-dir "$work/out" "$book" > /dev/null 2>&1 &
  tool=$!
  sleep_ms "$delay_ms"
  if [ "$trial" -gt "$trials" ]; then
    kill -INT "$tool" 2> /dev/null || true
    sleep_ms $((1 + RANDOM % 8))
  fi
  kill -9 "$tool" 2> /dev/null || true
  wait "$tool" 2> /dev/null || true
  # The kernel ends the children as their parent dies; give it a moment to do so.
  left=""
  for _ in $(seq 1 40); do
    left=$(children_left)
    [ -z "$left" ] && break
    sleep 0.05
  done
  if [ -n "$left" ]; then
    echo "trial $trial (kill after ${delay_ms} ms): child processes still running:$left" >&2
    failures=$((failures + 1))
  fi
done

# The next start removes the run folders of the killed tools, and what a cut-short removal left.
convert "$small" > /dev/null
left_in_temp=$(find "$TEMP" -mindepth 1 | wc -l)
if [ "$left_in_temp" -ne 0 ]; then
  echo "left in TEMP after the next start: $left_in_temp entries:" >&2
  find "$TEMP" -mindepth 1 -maxdepth 2 | head -20 >&2
  failures=$((failures + 1))
fi

parts=$(find "$work/out" -maxdepth 1 -name '.tonalith-*.part' | wc -l)
if [ "$parts" -ne 0 ]; then
  echo "unfinished MP3 files (.tonalith-*.part) left in the output folder: $parts" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "kill -9 trials: something was left behind ($((trials * 2)) trials, a whole run takes ${full_ms} ms)" >&2
  exit 1
fi
echo "kill -9 trials: $((trials * 2)) of $((trials * 2)) left nothing behind, half of them killed while stopping (a whole run takes ${full_ms} ms)"
