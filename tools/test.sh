#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once normally, in the browser build (Chromium,
# TH_SKIP_WEB=1 leaves it out), once under ASan + UBSan; and builds the game once in Release. Warnings
# are errors in the three desktop builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true
# Each step's wall time goes to stderr, so a slow machine's run shows where its minutes went.
started=$SECONDS
step() { echo "tools/test.sh: $1 done at $((SECONDS - started)) s" >&2; }
step "install"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
step "build"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)
step "tests"

# Style: every C++ file formatted as .clang-format says; clang-tidy on the sources changed since their
# last recorded check, failing on findings not already known (tools/style/check.sh --update records).
tools/style/check.sh build
step "style checks"

# The browser build, played in Chromium with real touches, and the console scripts in it.
[ "${TH_SKIP_WEB:-0}" = 1 ] || tools/web/test.sh
step "browser build and tests"

# The README's play command, headless, in this checkout: it must start the game and play the boot
# script to the letter (it reuses build/, so it costs seconds).
boot_dir=$(mktemp -d)
tools/run.sh --headless --script tests/scripts/boot.script --data-dir "$boot_dir/data" >"$boot_dir/out"
diff -u tests/scripts/boot.expected "$boot_dir/out"
rm -rf "$boot_dir"
step "play command"

# The game as a packager builds it: Release (-O3) must stay warning-free too.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTH_WERROR=ON -DTH_TESTS=OFF -DTH_BENCH=OFF >/dev/null
cmake --build build-release -j"$jobs" --target tidyholm
step "Release build"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTH_SANITIZE=ON -DTH_WERROR=ON -DTH_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
step "sanitizer build"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900)
step "sanitizer tests"
