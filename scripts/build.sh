#!/usr/bin/env bash
# Configures and builds Larkspan. Usage: scripts/build.sh [build-dir] [extra cmake args...]
# Ends with how many compilations the compiler cache served.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
mkdir -p "$build"
build="$(cd "$build" && pwd)"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# A compiler cache shared by every checkout on this machine. Paths inside the
# checkout reach the compiler relative to the build folder, so a build of
# another checkout of the same sources, with the same build type and options,
# into a folder at the same place in it (build/, build-test/...), takes its
# objects from the cache: all but the two files that know the checkout's
# paths (the tests' and the benchmarks') and, outside Debug builds, the C++
# that QML is compiled to. A new machine, or a fresh root, starts with an
# empty cache; a build with other options (a sanitized one) has objects of
# its own.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  # Every source hashes the precompiled header (150 MB and more): hash it once.
  export CCACHE_INODECACHE=true
  # Precompiled headers are cached too; their time stamps and defines are ours.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
  # This build's own counts, whatever other builds do with the cache meanwhile.
  export CCACHE_STATSLOG="$build/.ccache-stats.log"
  rm -f "$CCACHE_STATSLOG"
fi
# Generated sources must come out the same in every checkout and every build,
# or what is compiled from them misses the cache: the resource compiler
# writes each file's modification time (a clone's checkout time, the
# configure time of generated files) unless told one. (The C++ that QML is
# compiled to outside Debug builds orders some declarations by memory
# address, so it differs from build to build and is compiled every time.)
export QT_RCC_SOURCE_DATE_OVERRIDE="${QT_RCC_SOURCE_DATE_OVERRIDE:-1}"
cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
status=0
cmake --build "$build" --parallel "${LARKSPAN_JOBS:-$(nproc)}" ${LARKSPAN_TARGETS:+--target $LARKSPAN_TARGETS} || status=$?
if [ -n "${CCACHE_STATSLOG:-}" ] && [ ! -f "$CCACHE_STATSLOG" ]; then
  echo "compiler cache: nothing was compiled"
elif [ -n "${CCACHE_STATSLOG:-}" ]; then
  # The log holds one record per compilation: its source's name, then the
  # counters it raised.
  awk '/^# / { calls++ } $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits++ }
       END { if (calls > 0) printf "compiler cache: %d of %d compilations served (%.0f%%)\n", hits, calls, 100 * hits / calls }' \
    "$CCACHE_STATSLOG"
fi
exit $status
