#!/usr/bin/env bash
# Kills `tonalith-cli convert` with SIGKILL at random moments of a multi-chunk conversion and
# checks that nothing is left behind: no speech worker or encoder still running once the tool is gone, no
# run folder in TEMP after the next start of the tool, no unfinished MP3 in the output folder.
#
#   bash tests/kill_trials.sh BUILD_DIR [TRIALS]      (TRIALS: 20 by default)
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

failures=0
for trial in $(seq 1 "$trials"); do
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (full_ms > 1 ? full_ms : 1) ))
  # Started directly, not through the function: $! must be the tool itself, not a subshell.
  "$cli" convert --quiet --rate -10 --output-dir "$work/out" "$book" > /dev/null 2>&1 &
  tool=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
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

# The next start removes the run folders of the killed tools.
convert "$small" > /dev/null
folders=$(find "$TEMP" -mindepth 1 -maxdepth 1 -name 'tonalith-*' | wc -l)
if [ "$folders" -ne 0 ]; then
  echo "run folders left in TEMP after the next start: $folders" >&2
  failures=$((failures + 1))
fi

parts=$(find "$work/out" -maxdepth 1 -name '.tonalith-*.part' | wc -l)
if [ "$parts" -ne 0 ]; then
  echo "unfinished MP3 files (.tonalith-*.part) left in the output folder: $parts" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "kill -9 trials: something was left behind (${trials} trials, a whole run takes ${full_ms} ms)" >&2
  exit 1
fi
echo "kill -9 trials: ${trials} of ${trials} left nothing behind (a whole run takes ${full_ms} ms)"
