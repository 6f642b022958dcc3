#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test headless. With SOLVANTA_SANITIZE_RUN=ON (as CI
# runs it) the whole suite then runs again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
"$here/scripts/print_queue.sh"
"$here/scripts/build.sh"
"$here/scripts/check_layers.sh"
"$here/scripts/check_stand_ins.sh"
if [ -x "$here/scripts/check_windows.sh" ]; then
    "$here/scripts/check_windows.sh"
fi
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300)

# The sanitizer run costs a second build and a slower suite: .ci/run asks for it.
if [ "${SOLVANTA_SANITIZE_RUN:-OFF}" != ON ]; then
    exit 0
fi
asan_build="${SOLVANTA_SANITIZE_BUILD_DIR:-$here/build-asan}"
# Its own tree, warnings left as warnings (the instrumentation makes GCC warn falsely), and no
# benchmarks: they are not run here and the normal build has compiled them.
SOLVANTA_SANITIZE=ON SOLVANTA_WERROR=OFF SOLVANTA_BUILD_BENCH=OFF SOLVANTA_BUILD_DIR="$asan_build" \
    "$here/scripts/build.sh"
# Instrumented tests run about 3.5 times slower, hence three times the normal per-test timeout.
# Fewer at once than the normal suite: a two-device test starts a second instrumented program, and
# on a loaded machine a full -j$(nproc) run made its link time out while connecting.
asan_jobs=$(($(nproc) * 3 / 4))
[ "$asan_jobs" -ge 1 ] || asan_jobs=1
cd "$asan_build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$asan_jobs" --timeout 900
