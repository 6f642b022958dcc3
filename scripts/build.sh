#!/usr/bin/env bash
# Configures and builds everything into build/ (Release with debug info).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Every CMake package the configure used must be installed by scripts/setup.sh by name.
"$here/scripts/check_packages.sh" "$build"
cmake --build "$build" --parallel "$(nproc)"
