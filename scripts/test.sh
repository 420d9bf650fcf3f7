#!/usr/bin/env bash
# Installs what is missing, builds Tonalith and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
# A few SIGKILLs at random moments of a conversion (tests/kill_trials.sh repeats it 20 times).
bash tests/kill_trials.sh build 3
if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh smoke
fi
