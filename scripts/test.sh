#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test headless.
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
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
