#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, in build-perf/), runs the performance budget and prints it as
# a Markdown table. BUILD_DIR and JOBS override the build folder and the parallel build jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-perf}"
jobs="${JOBS:-8}"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target tidyholm th_perf_bench th_render_bench th_store_bench >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
perf="$build/bench/perf/th_perf_bench"
# The child-process runs go first (a child's peak memory counts its parent's), the rendered game runs
# in a process of its own.
echo "running the game benchmarks ..." >&2
"$perf" --benchmark_filter='Launch|PeakMemory|HouseLoad|FrameHeadless' --benchmark_format=json >"$out/game.json"
"$perf" --benchmark_filter='FrameRendered' --benchmark_format=json >"$out/rendered.json"
echo "running bench/render and bench/store ..." >&2
"$build/bench/render/th_render_bench" --benchmark_filter='bareLoop|engineStillShadows' --benchmark_format=json >"$out/render.json"
"$build/bench/store/th_store_bench" --benchmark_format=json >"$out/store.json"

python3 - "$out" <<'PY'
import json, sys, os

runs = {}
for f in ("game", "rendered", "render", "store"):
    with open(os.path.join(sys.argv[1], f + ".json")) as fh:
        for b in json.load(fh)["benchmarks"]:
            runs[b["name"]] = b

def find(prefix):
    for name, b in runs.items():
        if name.startswith(prefix):
            if b.get("error_occurred"):
                sys.exit(f"{name}: {b.get('error_message')}")
            return b
    sys.exit(f"no result for {prefix}")

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

launch, launch_ref = find("BM_LaunchToMainMenu/menu_frame:1"), find("BM_LaunchToMainMenu/menu_frame:0")
loads = [find(f"BM_HouseLoad/house:{k}") for k in range(4)]
head, rend = find("BM_FrameHeadless"), find("BM_FrameRendered")
bare, engine = find("bareLoop"), find("engineStillShadows")
mem, commit = find("BM_PeakMemorySession"), find("commitTwentyKeys")

rows = [
    ("Launch to the first main-menu frame (wall, mean of 10)",
     f"{ms(launch):.0f} ms ({launch['frames']:.0f} frames)",
     f"same launch ended before its first frame: {ms(launch_ref):.0f} ms"),
    ("House load work, without the bar's 11 frames and 0.5 s (CPU, median of 20)",
     ", ".join(f"{b['label']} {b['median_ms']:.2f} ms ({b['nodes']:.0f} objects)" for b in loads),
     f"a plain loading frame {loads[3]['plain_frame_ms']:.3f} ms; {loads[0]['load_frames']:.0f} loading frames left out; "
     f"{loads[3]['label']}: starting call {loads[3]['call_ms']:.2f} + first frame {loads[3]['first_extra_ms']:.2f} "
     f"+ final step {loads[3]['last_extra_ms']:.2f} ms"),
    (f"Headless frame walking in {head['label']} (CPU, logic + physics)",
     f"median {head['cpu_median_ms']:.3f} ms, p99 {head['cpu_p99_ms']:.3f} ms",
     f"60 fps budget {head['budget_ms']:.1f} ms: p99 is {100 * head['cpu_p99_ms'] / head['budget_ms']:.1f} %"),
    (f"Rendered frame 1280x720, Mesa llvmpipe, walking in {rend['label']}",
     f"CPU all threads median {rend['cpu_median_ms']:.1f} ms, p99 {rend['cpu_p99_ms']:.1f} ms; "
     f"wall median {rend['wall_median_ms']:.1f} ms, p99 {rend['wall_p99_ms']:.1f} ms",
     f"bench/render bare loop: CPU all threads {bare['allThreadsCpuMs']:.1f} ms, wall {ms(bare):.1f} ms "
     f"(engine on the same scene: {engine['allThreadsCpuMs']:.1f} ms, {ms(engine):.1f} ms)"),
    ("Peak memory, a session through every house (ru_maxrss)",
     f"{mem['maxrss_MB']:.1f} MB",
     f"launch to the main menu: {mem['menu_maxrss_MB']:.1f} MB"),
    ("Store commit, 20 keys (bench/store)",
     f"{ms(commit):.3f} ms wall, {commit['cpu_time'] * {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0}[commit['time_unit']]:.3f} ms CPU",
     "one frame: 16.7 ms"),
]
print("| Measure | Figure | Reference |")
print("|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
PY
