#!/usr/bin/env bash
# Builds the browser build into build-web/www: the libraries (tools/web/deps.sh, cached), the art and
# sound (the desktop build's generator, in build/), then the game with emcc.
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix=$(tools/web/deps.sh | tail -1)
jobs=${TH_JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs  # emcc's node tools need Debian's modules
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target th_generated_content >/dev/null
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTH_WEB_PREFIX="$prefix" \
  -DTH_WEB_GENERATED="$PWD/build/generated" >/dev/null
cmake --build build-web -j"$jobs"
echo "$PWD/build-web/www"
