#!/usr/bin/env bash
# Sets up the machine, builds every test and runs them all.
# LARKSPAN_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
# Ends with the wall time of each step, so slow builds show up before CI's limit does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

started=$SECONDS
times=()
phase_start=$SECONDS
finish_phase() { times+=("$1: $((SECONDS - phase_start)) s"); phase_start=$SECONDS; }
report() {
  local status=$?
  echo
  for line in "${times[@]}"; do echo "time of $line"; done
  echo "total time: $((SECONDS - started)) s on $(nproc) cores"
  exit $status
}
trap report EXIT

"$root/scripts/setup.sh"
finish_phase setup

args=(-DLARKSPAN_BUILD_BENCH=OFF)
build="$root/build-test"
if [ "${LARKSPAN_SANITIZE:-0}" = "1" ]; then
  args+=(-DLARKSPAN_SANITIZE=ON)
  build="$root/build-sanitize"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0:suppressions=$root/.ci/asan.supp"
  export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="suppressions=$root/.ci/ubsan.supp:print_stacktrace=1:halt_on_error=1"
fi
BUILD_TYPE="${BUILD_TYPE:-Debug}" "$root/scripts/build.sh" "$build" "${args[@]}"
finish_phase build

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
finish_phase tests
