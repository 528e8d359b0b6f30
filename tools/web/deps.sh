#!/usr/bin/env bash
# The browser build's libraries: SDL2, SDL2_mixer, Bullet and SQLite compiled to WebAssembly with
# Debian's emscripten, from Debian's own source packages at the versions the desktop build links.
# They land in a cache folder outside the clone, keyed by those versions, so a second run builds
# nothing. Prints the cache folder (the prefix holding include/ and lib/) on its last line.
#
#   tools/web/deps.sh            installs what is missing, builds what is not cached
#   TH_WEB_CACHE=DIR             cache root (default ~/.cache/tidyholm-web)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/tools/install-deps.sh" --web >&2

# The desktop's versions, read from the installed development packages.
srcver() { dpkg-query -W -f='${source:Version}' "$1"; }
srcname() { dpkg-query -W -f='${source:Package}' "$1"; }
declare -A pkg=([sdl2]=libsdl2-dev [mixer]=libsdl2-mixer-dev [bullet]=libbullet-dev [sqlite]=libsqlite3-dev)
declare -A ver name
for k in "${!pkg[@]}"; do
  ver[$k]=$(srcver "${pkg[$k]}")
  name[$k]=$(srcname "${pkg[$k]}")
done
emver=$(dpkg-query -W -f='${Version}' emscripten)
# Bump recipe when the build flags below change, so the cache is rebuilt.
recipe=2
key="sdl2-${ver[sdl2]}_mixer-${ver[mixer]}_bullet-${ver[bullet]}_sqlite-${ver[sqlite]}_emcc-${emver}_r${recipe}"
key=${key//[^A-Za-z0-9._-]/_}
cache="${TH_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tidyholm-web}"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

export NODE_PATH=/usr/share/nodejs  # emcc's node tools need Debian's modules
jobs=${TH_JOBS:-$(nproc)}
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"

# Source packages come through a deb-src entry for the same archive and suites as the binary one.
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  uris=$(grep -hm1 '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat <<EOF | $sudo tee /etc/apt/sources.list.d/tidyholm-src.sources >/dev/null
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: $suite ${suite}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi

fetch() {  # source package, version -> unpacked folder name on stdout
  local dir="$work/src-$1"
  mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq "$1=$2" >&2) ||
    { $sudo apt-get update -qq && (cd "$dir" && apt-get source -qq "$1=$2" >&2); }
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

log() { echo "web deps: $*" >&2; }
emflags="-O2"

log "SDL2 ${ver[sdl2]}"
src=$(fetch "${name[sdl2]}" "${ver[sdl2]}")
emcmake cmake -S "$src" -B "$work/b-sdl2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$emflags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF >"$work/sdl2.log" 2>&1 || { cat "$work/sdl2.log" >&2; exit 1; }
{ cmake --build "$work/b-sdl2" -j"$jobs" && cmake --install "$work/b-sdl2"; } >>"$work/sdl2.log" 2>&1 ||
  { tail -40 "$work/sdl2.log" >&2; exit 1; }

log "SDL2_mixer ${ver[mixer]} (WAVE only)"
src=$(fetch "${name[mixer]}" "${ver[mixer]}")
emcmake cmake -S "$src" -B "$work/b-mixer" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$emflags" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON >"$work/mixer.log" 2>&1 || { cat "$work/mixer.log" >&2; exit 1; }
{ cmake --build "$work/b-mixer" -j"$jobs" && cmake --install "$work/b-mixer"; } >>"$work/mixer.log" 2>&1 ||
  { tail -40 "$work/mixer.log" >&2; exit 1; }

log "Bullet ${ver[bullet]}"
src=$(fetch "${name[bullet]}" "${ver[bullet]}")
emcmake cmake -S "$src" -B "$work/b-bullet" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_CXX_FLAGS="$emflags" -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON \
  -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF >"$work/bullet.log" 2>&1 || { cat "$work/bullet.log" >&2; exit 1; }
{ cmake --build "$work/b-bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics &&
  mkdir -p "$prefix/include/bullet" &&
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;) &&
  find "$work/b-bullet" -name 'lib*.a' -exec cp {} "$prefix/lib/" \; ; } >>"$work/bullet.log" 2>&1 ||
  { tail -40 "$work/bullet.log" >&2; exit 1; }

log "SQLite ${ver[sqlite]}"
src=$(fetch "${name[sqlite]}" "${ver[sqlite]}")
# The amalgamation is generated by the source tree's own build with the machine's compiler (it runs
# small generator programs and tclsh); only the amalgamation is compiled with emcc.
mkdir -p "$work/b-sqlite"
{ (cd "$work/b-sqlite" && "$src/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c) &&
  emcc $emflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c "$work/b-sqlite/sqlite3.c" -o "$work/b-sqlite/sqlite3.o" &&
  emar rcs "$prefix/lib/libsqlite3.a" "$work/b-sqlite/sqlite3.o" &&
  cp "$work/b-sqlite/sqlite3.h" "$prefix/include/"; } >"$work/sqlite.log" 2>&1 ||
  { tail -40 "$work/sqlite.log" >&2; exit 1; }

# Header-only libraries come straight from their Debian packages.
for d in nlohmann glm stb; do ln -sfn "/usr/include/$d" "$prefix/include/$d"; done

rm -rf "$work"
touch "$prefix/.complete"
log "built into $prefix"
echo "$prefix"
