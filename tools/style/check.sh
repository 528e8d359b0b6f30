#!/usr/bin/env bash
# The style checks of the test command.
#  - clang-format: every C++ file of ours must be formatted as .clang-format says.
#  - clang-tidy: every C++ source changed since it was last checked (tools/style/tidy-checked.txt holds
#    each checked file's git blob hash) is checked; a finding that is not in tools/style/tidy-known.txt
#    fails the run. Findings are compared without line numbers, so moving code does not make them new.
# Usage: tools/style/check.sh [--update] [BUILD_DIR]
#   --update  records the current findings and hashes as known, after you looked at them.
# BUILD_DIR (default build) must hold compile_commands.json.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
update=0
if [ "${1:-}" = --update ]; then update=1; shift; fi
build=${1:-build}
here=tools/style
checked=$here/tidy-checked.txt
known=$here/tidy-known.txt
touch "$checked" "$known"

mapfile -t files < <(git ls-files '*.cpp' '*.h')

# clang-format
unformatted=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    echo "style: not formatted as .clang-format says (run clang-format -i on them):"
    sed 's/^/  /' <<<"$unformatted"
    [ $update -eq 1 ] || exit 1
fi

# clang-tidy, on the sources that changed since their last check and are in the build
[ -f "$build/compile_commands.json" ] || { echo "style: $build/compile_commands.json is missing"; exit 1; }
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$checked" <<'EOF'
import json, os, subprocess, sys
root = os.getcwd()
built = {os.path.relpath(e["file"], root) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True, check=True).stdout.split()
tracked = [f for f in tracked if f in built]
hashes = subprocess.run(["git", "hash-object", "--stdin-paths"], input="\n".join(tracked), capture_output=True,
                        text=True, check=True).stdout.split()
old = dict(line.split() for line in open(sys.argv[2]) if line.strip())
for f, h in zip(tracked, hashes):
    if old.get(f) != h:
        print(f)
EOF
)
if [ ${#sources[@]} -eq 0 ]; then
    echo "style: formatted; no source changed since its last tidy check"
    exit 0
fi
echo "style: clang-tidy on ${#sources[@]} changed source(s)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${sources[@]}" | xargs -P"$(nproc)" -n4 clang-tidy -p "$build" --quiet >"$out" 2>/dev/null || true
# path: message [check], relative to the tree, without line and column
normalize() { sed -n "s|^$PWD/||; s/^\([^:]*\):[0-9]*:[0-9]*: \(warning\|error\): \(.*\)$/\1: \3/p" | sort -u; }
found=$(normalize <"$out")

if [ $update -eq 1 ]; then
    # Known findings of the re-checked sources are replaced by what was found now.
    { grep -v -F -f <(printf '%s:\n' "${sources[@]}") "$known" || true; printf '%s\n' "$found"; } |
        sed '/^$/d' | sort -u >"$known.new"
    mv "$known.new" "$known"
    python3 - "$checked" "${sources[@]}" <<'EOF'
import subprocess, sys
path, changed = sys.argv[1], sys.argv[2:]
old = dict(line.split() for line in open(path) if line.strip())
hashes = subprocess.run(["git", "hash-object", "--stdin-paths"], input="\n".join(changed), capture_output=True,
                        text=True, check=True).stdout.split()
old.update(zip(changed, hashes))
with open(path, "w") as f:
    for k in sorted(old):
        f.write(f"{k} {old[k]}\n")
EOF
    echo "style: recorded $(wc -l <"$known") known finding(s), $(wc -l <"$checked") checked source(s)"
    exit 0
fi

new=$(comm -23 <(printf '%s\n' "$found" | sed '/^$/d') "$known" || true)
if [ -n "$new" ]; then
    echo "style: new clang-tidy findings (fix them, or record them with tools/style/check.sh --update):"
    sed 's/^/  /' <<<"$new"
    grep -F -f <(cut -d: -f1 <<<"$new" | sort -u) "$out" | head -200
    exit 1
fi
echo "style: formatted; no new clang-tidy findings in ${#sources[@]} changed source(s)"
