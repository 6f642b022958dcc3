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
# Warnings are errors by default with Debian 12's compiler; SOLVANTA_WERROR=OFF lifts that for a
# trial build, SOLVANTA_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# SOLVANTA_BUILD_BENCH=OFF leaves the benchmarks out.
for option in SOLVANTA_WERROR SOLVANTA_SANITIZE SOLVANTA_BUILD_BENCH; do
    if [ -n "${!option:-}" ]; then
        extra+=("-D$option=${!option}")
    fi
done
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
# Every CMake package the configure used must be installed by scripts/setup.sh by name.
"$here/scripts/check_packages.sh" "$build"
cmake --build "$build" --parallel "$(nproc)"
