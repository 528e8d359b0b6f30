#!/usr/bin/env bash
# Installs the Debian packages the game needs; installs nothing when all are there.
#   --web   also what the browser build and its tests need (emscripten, chromium, npm)
set -euo pipefail
pkgs=(cmake g++ make pkg-config git xvfb xauth libsdl2-dev libepoxy-dev libbullet-dev libsdl2-mixer-dev
      libstb-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libsqlite3-dev sqlite3 nlohmann-json3-dev
      libglm-dev fonts-dejavu-core fonts-material-design-icons-iconfont fonts-comfortaa
      libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format clang-tidy)
pkgs+=(python3)  # tools/perf/budget.sh reads the benchmark results
web=(emscripten chromium dpkg-dev xz-utils tcl librsvg2-bin)
command -v npm >/dev/null || web+=(npm)
[ "${1:-}" = "--web" ] && pkgs+=("${web[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${missing[@]}"
