#!/usr/bin/env bash
# The browser build's performance budget (bench/web/budget.mjs): builds the browser and the desktop
# game, then prints the download size, the time to the first menu frame and the walking frame, each
# beside its reference, as a Markdown table. CORES=2 runs the bench, Chromium and the desktop game
# pinned to two cores (taskset -c 0,1, LP_NUM_THREADS=2; TH_CPUS=6,7 picks other ones) and waits
# four times longer for each step.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/web/build.sh >/dev/null
cmake --build build -j"${TH_JOBS:-$(nproc)}" --target tidyholm >/dev/null
[ -f tests/web/node_modules/.package-lock.json ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
if [ "${CORES:-}" = 2 ]; then
  export LP_NUM_THREADS=2 TH_BUDGET_PATIENCE_MS=${TH_BUDGET_PATIENCE_MS:-240000}
  exec taskset -c "${TH_CPUS:-0,1}" node bench/web/budget.mjs
fi
exec node bench/web/budget.mjs
