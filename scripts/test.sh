#!/usr/bin/env bash
# Installs what is missing, builds Tonalith and runs every test (headless), then the checks:
# the code style, the core suites under AddressSanitizer and UBSan in a Debug build (where
# the thread rules' Q_ASSERTs are live), the suites that start threads or children under
# ThreadSanitizer, a few kill trials and a short fuzzing round. Each step says how long it took.
#
#   TONALITH_CHECKS=quick bash scripts/test.sh    the main build and its tests only
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
started=$SECONDS
step() {
  local name="$1" from=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - from)) s"
}

bash scripts/setup.sh

format_check() {
  local files
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h')
  else
    mapfile -t files < <(find src tests -name '*.cpp' -o -name '*.h')
  fi
  clang-format --dry-run --Werror "${files[@]}"
}

main_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONALITH_WARNINGS_AS_ERRORS=ON
  cmake --build build -j"$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"
}

# The suites a sanitizer build runs, by their ctest labels (one label per test program).
sanitized_build() {
  local tree="$1" type="$2" sanitizers="$3"
  shift 3
  local suites=("$@") targets=() labels
  for suite in "${suites[@]}"; do targets+=("tests_$suite"); done
  labels="^($(IFS='|'; echo "${suites[*]}"))\$"
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DTONALITH_SANITIZE="$sanitizers" \
    -DTONALITH_WARNINGS_AS_ERRORS=ON -DTONALITH_BUILD_BENCH=OFF
  cmake --build "$tree" -j"$jobs" --target "${targets[@]}"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$tree" --output-on-failure -j"$jobs" -L "$labels"
}

supp="$PWD/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"

step "code style (clang-format)" format_check
step "build and all tests" main_build
if [ "${TONALITH_CHECKS:-all}" != quick ]; then
  step "Debug build with AddressSanitizer and UBSan: core suites" \
    sanitized_build build-asan Debug address,undefined common spreadsheet conversion inputs cli
  step "ThreadSanitizer: the suites that start threads or children" \
    sanitized_build build-tsan RelWithDebInfo thread common conversion cli
  # A few SIGKILLs at random moments of a conversion (tests/kill_trials.sh repeats it 20 times).
  step "kill trials" bash tests/kill_trials.sh build 3
  if [ -x scripts/fuzz.sh ]; then
    step "fuzzing round" bash scripts/fuzz.sh smoke
  fi
fi
echo "== all checks passed in $((SECONDS - started)) s"
