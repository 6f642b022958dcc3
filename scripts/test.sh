#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test headless.
# With SOLVANTA_SANITIZE_RUN=ON (as CI runs it) one tree serves both checks: everything (the
# benchmarks too) is built once with AddressSanitizer and UndefinedBehaviorSanitizer and warnings
# as errors, and the whole suite runs there. A second, plain tree would cost as much again for no
# source the instrumented one does not compile with -Werror.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/print_queue.sh"
"$here/scripts/check_layers.sh"
"$here/scripts/check_stand_ins.sh"
if [ -x "$here/scripts/check_windows.sh" ]; then
    "$here/scripts/check_windows.sh"
fi

jobs=$(nproc)
if [ "${SOLVANTA_SANITIZE_RUN:-OFF}" = ON ]; then
    build="${SOLVANTA_SANITIZE_BUILD_DIR:-$here/build-asan}"
    SOLVANTA_SANITIZE=ON SOLVANTA_WERROR="${SOLVANTA_WERROR:-ON}" SOLVANTA_BUILD_DIR="$build" \
        "$here/scripts/build.sh"
    # Instrumented tests run about 3.5 times slower, hence three times the normal per-test timeout.
    timeout=900
else
    build="${SOLVANTA_BUILD_DIR:-$here/build}"
    "$here/scripts/build.sh"
    timeout=300
fi
# At least two at once: most of a two-device test's time is spent waiting on the other program.
[ "$jobs" -ge 2 ] || jobs=2
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout "$timeout"
