#!/usr/bin/env bash
# The browser build's performance budget (bench/web/budget.mjs): builds the browser and the desktop
# game, then prints the download size, the time to the first menu frame and the walking frame, each
# beside its reference, as a Markdown table. CORES=2 runs the bench, Chromium and the desktop game
# pinned to two cores (taskset -c 0,1, LP_NUM_THREADS=2).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/web/build.sh >/dev/null
cmake --build build -j"${TH_JOBS:-$(nproc)}" --target tidyholm >/dev/null
[ -f tests/web/node_modules/.package-lock.json ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
if [ "${CORES:-}" = 2 ]; then
  export LP_NUM_THREADS=2
  exec taskset -c 0,1 node bench/web/budget.mjs
fi
exec node bench/web/budget.mjs
