#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for N seconds.
#   tools/robustness/fuzz.sh [SECONDS]      (default 60)
# New inputs go to build-fuzz/corpus/<target>; a crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target th_fuzz_scene th_fuzz_house th_fuzz_furniture th_progress_fuzz_codecs
for target in th_fuzz_scene th_fuzz_house th_fuzz_furniture th_progress_fuzz_codecs; do
  corpus=build-fuzz/corpus/${target}
  mkdir -p "$corpus"
  seeds=()
  case $target in
    th_fuzz_scene) seeds=(tests/fuzz/corpus/scene) ;;
    th_fuzz_house) seeds=(tests/fuzz/corpus/house) ;;
    th_fuzz_furniture) seeds=(tests/fuzz/corpus/furniture) ;;
  esac
  bin=$(find build-fuzz -type f -name "$target" -perm -u+x | head -n1)
  echo "== $target for ${seconds}s"
  (cd build-fuzz && "../$bin" -max_total_time="$seconds" -max_len=8192 "../$corpus" "${seeds[@]/#/../}")
done
