#!/usr/bin/env bash
# Configures and builds Larkspan. Usage: scripts/build.sh [build-dir] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# A compiler cache shared by every checkout on this machine: paths are made
# relative to the source root, so a fresh clone (CI's) reuses what a
# developer's build compiled.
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
fi
cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build" --parallel "${LARKSPAN_JOBS:-$(nproc)}" ${LARKSPAN_TARGETS:+--target $LARKSPAN_TARGETS}
