#!/usr/bin/env bash
# Configures and builds everything into build/ (Release with debug info).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
extra=()
# A compiler cache, where the machine has one, makes a rebuild of a fresh clone cheap.
if command -v ccache >/dev/null 2>&1; then
    extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# SOLVANTA_WERROR=ON (as CI sets it) makes every warning an error.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" \
    -DSOLVANTA_WERROR="${SOLVANTA_WERROR:-OFF}" >/dev/null
# Every CMake package the configure used must be installed by scripts/setup.sh by name.
"$here/scripts/check_packages.sh" "$build"
cmake --build "$build" --parallel "$(nproc)"
