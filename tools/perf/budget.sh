#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo, in build-perf/), runs the performance budget and prints it as
# a Markdown table: each figure beside its floor, measured in the same run. CORES=2 pins every run to
# two cores (taskset -c 0,1, LP_NUM_THREADS=2). BUILD_DIR and JOBS override the build folder and the
# parallel build jobs. The windowed rows run under xvfb-run when it is installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build-perf}"
jobs="${JOBS:-8}"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target tidyholm th_perf_bench th_launch_floor th_store_bench >/dev/null

pin=()
if [ "${CORES:-}" = 2 ]; then
  pin=(taskset -c 0,1)
  export LP_NUM_THREADS=2
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
perf="$build/bench/perf/th_perf_bench"
# The child-process runs go first (a child's peak memory counts its parent's), the rendered game runs
# in a process of its own.
echo "running the game benchmarks ..." >&2
"${pin[@]}" "$perf" --benchmark_filter='Launch.*x11:0|PeakMemory.*x11:0|HouseLoad|FrameHeadless' \
  --benchmark_format=json >"$out/game.json"
if command -v xvfb-run >/dev/null; then
  SDL_VIDEODRIVER= xvfb-run -a -s "-screen 0 1280x720x24" "${pin[@]}" "$perf" \
    --benchmark_filter='Launch.*x11:1|PeakMemory.*x11:1' --benchmark_format=json >"$out/x11.json"
else
  echo '{"benchmarks": []}' >"$out/x11.json"
fi
"${pin[@]}" "$perf" --benchmark_filter='FrameRendered/|FrameRenderedFeedback/parts:3' --benchmark_format=json \
  >"$out/rendered.json"
"${pin[@]}" "$build/bench/store/th_store_bench" --benchmark_format=json >"$out/store.json"

python3 - "$out" "${CORES:-$(nproc)}" <<'PY'
import json, sys, os

runs = {}
for f in ("game", "x11", "rendered", "store"):
    with open(os.path.join(sys.argv[1], f + ".json")) as fh:
        for b in json.load(fh)["benchmarks"]:
            runs[b["name"]] = b

def find(prefix, optional=False):
    for name, b in runs.items():
        if name.startswith(prefix):
            if b.get("error_occurred"):
                if optional:
                    return None
                sys.exit(f"{name}: {b.get('error_message')}")
            return b
    if optional:
        return None
    sys.exit(f"no result for {prefix}")

def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

rows = []
def row(what, figure, floor, f, fl):
    rows.append((what, figure, floor, f"{f / fl:.2f}" if fl else "—"))

for tag, name in (("x11:0/cache:0", "off screen (`--render`)"), ("x11:1/cache:0", "a window under Xvfb"),
                  ("x11:0/cache:1", "off screen, Mesa's shader cache warm (every launch after the first)")):
    launch = find(f"BM_LaunchToMainMenu/{tag}", optional=True)
    if launch:
        row(f"launch to the first main-menu frame, {name} (median of 10)",
            f"{launch['median_ms']:.0f} ms (before its first frame: {launch['before_first_frame_ms']:.0f} ms)",
            f"bare SDL + GL program's first frame: {launch['floor_median_ms']:.0f} ms",
            launch["median_ms"], launch["floor_median_ms"])
        row("  same against that program also drawing a picture and a glyph atlas (one shader compile "
            "for each kind of texture)", f"{launch['median_ms']:.0f} ms",
            f"{launch['drawn_floor_median_ms']:.0f} ms", launch["median_ms"], launch["drawn_floor_median_ms"])
rend = find("BM_FrameRendered/scale:100")
row(f"rendered frame 1280x720, walking in {rend['label']}, wall median",
    f"{rend['wall_median_ms']:.1f} ms",
    f"the same {rend['floor_meshes']:.0f} meshes drawn bare: {rend['floor_wall_median_ms']:.1f} ms",
    rend["wall_median_ms"], rend["floor_wall_median_ms"])
row("  same, wall p99", f"{rend['wall_p99_ms']:.1f} ms", f"{rend['floor_wall_p99_ms']:.1f} ms",
    rend["wall_p99_ms"], rend["floor_wall_p99_ms"])
row("  same, CPU of all threads, median", f"{rend['cpu_median_ms']:.1f} ms",
    f"{rend['floor_cpu_median_ms']:.1f} ms", rend["cpu_median_ms"], rend["floor_cpu_median_ms"])
for pct in (75, 50):
    r = find(f"BM_FrameRendered/scale:{pct}", optional=True)
    if r:
        row(f"  same at render scale {pct} %, wall median / p99", f"{r['wall_median_ms']:.1f} / {r['wall_p99_ms']:.1f} ms",
            f"{r['floor_wall_median_ms']:.1f} / {r['floor_wall_p99_ms']:.1f} ms (full size)",
            r["wall_median_ms"], r["floor_wall_median_ms"])
fb = find("BM_FrameRenderedFeedback/parts:3")
row(f"  same with the feedback on (an outline, a task's reward playing), wall median",
    f"{fb['on_median_ms']:.1f} ms", f"the same walk with it off, interleaved: {fb['off_median_ms']:.1f} ms",
    fb["on_median_ms"], fb["off_median_ms"])
for tag, name in (("0", "off screen"), ("1", "under Xvfb")):
    mem = find(f"BM_PeakMemorySession/x11:{tag}", optional=True)
    if mem:
        row(f"peak memory, a rendered session through every house, {name}", f"{mem['maxrss_MB']:.0f} MB",
            f"bare SDL + GL program: {mem['floor_maxrss_MB']:.0f} MB (the game at its main menu: "
            f"{mem['menu_maxrss_MB']:.0f} MB)", mem["maxrss_MB"], mem["floor_maxrss_MB"])
loads = [find(f"BM_HouseLoad/house:{k}") for k in range(4)]
small = min(loads, key=lambda b: b["nodes"])
for b in loads:
    rows.append((f"house load work, {b['label']} ({b['nodes']:.0f} objects), CPU median of 20",
                 f"{b['median_ms']:.2f} ms", f"{small['label']} per object × objects: "
                 f"{small['median_ms'] / small['nodes'] * b['nodes']:.2f} ms",
                 f"{b['median_ms'] / (small['median_ms'] / small['nodes'] * b['nodes']):.2f}"))
head = find("BM_FrameHeadless/")  # not BM_FrameHeadlessFeedback
row(f"headless frame walking in {head['label']} (logic + physics), p99", f"{head['cpu_p99_ms']:.3f} ms",
    f"the 60 fps budget: {head['budget_ms']:.1f} ms", head["cpu_p99_ms"], head["budget_ms"])
hf = find("BM_FrameHeadlessFeedback")
row("  same with a task's reward playing, median", f"{hf['on_median_ms']:.3f} ms",
    f"the same walk with it off, interleaved: {hf['off_median_ms']:.3f} ms", hf["on_median_ms"], hf["off_median_ms"])
commit = find("commitTwentyKeys")
row("store commit, 20 keys, full sync", f"{ms(commit):.2f} ms", "one frame: 16.7 ms", ms(commit), 16.7)

print(f"On {sys.argv[2]} cores:\n")
print("| measure | figure | floor, same run | ratio |")
print("|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
PY
