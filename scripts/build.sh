#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info): everything, or the targets named.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
extra=()
# A compiler cache (scripts/setup.sh installs one) makes a rebuild of a fresh clone cheap. Paths
# below the clone are hashed relative to it, and the build folder is not hashed, so a clone in
# another folder hits the same entries.
if command -v ccache >/dev/null 2>&1; then
    extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
    # The precompiled headers are used through -include: ccache needs these to cache such units.
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
fi
# Warnings are errors by default with Debian 12's compiler; SOLVANTA_WERROR=OFF lifts that for a
# trial build, SOLVANTA_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# SOLVANTA_BUILD_BENCH=OFF leaves the benchmarks out.
for option in SOLVANTA_WERROR SOLVANTA_SANITIZE SOLVANTA_BUILD_BENCH; do
    if [ -n "${!option:-}" ]; then
        extra+=("-D$option=${!option}")
    fi
done
configure=(-S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}")
# A configured folder is configured again only when these options change: the build itself runs
# CMake again when a file the configure read has changed.
options_file="$build/configure-options"
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] ||
    [ "$(cat "$options_file" 2>/dev/null)" != "$(printf '%s\n' "${configure[@]}")" ]; then
    rm -f "$options_file"
    cmake "${configure[@]}" >/dev/null
    printf '%s\n' "${configure[@]}" >"$options_file"
fi
# Every CMake package the configure used must be installed by scripts/setup.sh by name (the
# answer is kept until the configure or the packages change).
"$here/scripts/check_packages.sh" "$build"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
# Again, for a configure the build itself ran.
"$here/scripts/check_packages.sh" "$build"
