#!/usr/bin/env bash
# Builds the browser build and serves it on http://127.0.0.1:8080 (Ctrl-C stops).
#   tools/web.sh [--lan] [--port N]
#   --lan   serves on every network interface, so a phone on the same Wi-Fi can open the game at
#           http://<this machine's address>:8080 (the addresses are printed)
set -euo pipefail
cd "$(dirname "$0")/.."
host=127.0.0.1 port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --lan) host=0.0.0.0 ;;
    --port) port="$2"; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "tools/web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
www=$(tools/web/build.sh | tail -1)
if [ "$host" = 0.0.0.0 ]; then
  echo "On a phone on the same network, open one of:"
  for a in $(hostname -I 2>/dev/null); do echo "  http://$a:$port/"; done
fi
exec node tools/web/serve.mjs "$www" --host "$host" --port "$port"
