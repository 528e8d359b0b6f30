#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Extra arguments go to the game.
# The setup and the build talk on standard error, so standard output is the game's own (the automation
# console's output in a headless run).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh >&2
# A build folder that is already set up keeps its own build type and options.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build build -j"$(nproc)" --target tidyholm >&2
exec build/app/tidyholm/tidyholm "$@"
