#!/usr/bin/env bash
# The browser tests: builds the browser build (tools/web/build.sh), installs playwright-core from the
# lock file into tests/web/node_modules, and runs tests/web/*.test.mjs with node's test runner in
# Debian's Chromium (headless, SwiftShader's WebGL 2).
set -euo pipefail
cd "$(dirname "$0")/../.."
log=build-web.log
if ! tools/web/build.sh >"$log" 2>&1; then
  tail -40 "$log" >&2
  echo "tools/web/test.sh: the browser build failed (whole log in $log)" >&2
  exit 1
fi
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test --test-concurrency=1 ./*.test.mjs
