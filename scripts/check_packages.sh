#!/usr/bin/env bash
# After configure: every CMake package the configure loaded must come from a Debian package that
# scripts/setup.sh installs by name. A package that is only present here by chance (installed by
# hand, or pulled in as another package's dependency) breaks the build on a fresh machine, so it
# fails here, named, instead.
#
# Usage: scripts/check_packages.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${SOLVANTA_BUILD_DIR:-$here/build}}"
cache="$build/CMakeCache.txt"
ninja_file="$build/build.ninja"

if [ ! -f "$cache" ] || [ ! -f "$ninja_file" ]; then
    echo "check_packages: $build is not a configured Ninja build directory" >&2
    exit 2
fi

# The package directories find_package settled on (<Package>_DIR entries of the cache).
mapfile -t package_dirs < <(sed -n 's/^[A-Za-z0-9_.+-]*_DIR:PATH=\(\/.*\)$/\1/p' "$cache" |
    grep -v -e "^$here\(/\|$\)" -e "^$build\(/\|$\)" | sort -u)

# Every file the configure read (build.ninja re-runs CMake when any of them changes), kept when
# it lies in one of those package directories.
mapfile -t read_files < <(awk '/^build build\.ninja: RERUN_CMAKE/ { print; exit }' "$ninja_file" |
    tr ' ' '\n' | grep '^/' || true)
used=()
for file in "${read_files[@]}"; do
    for dir in "${package_dirs[@]}"; do
        case "$file" in "$dir"/*) used+=("$file"); break ;; esac
    done
done
# Each package's own configuration file, whatever the generator recorded.
for dir in "${package_dirs[@]}"; do
    name="$(basename "$dir")"
    for config in "$dir/${name}Config.cmake" "$dir/${name,,}-config.cmake"; do
        if [ -f "$config" ]; then used+=("$config"); fi
    done
done
if [ "${#used[@]}" -eq 0 ]; then
    echo "check_packages: found no CMake package files in $build" >&2
    exit 2
fi
mapfile -t used < <(printf '%s\n' "${used[@]}" | sort -u)

mapfile -t listed < <("$here/scripts/setup.sh" --list-packages)

declare -A owner_of=()
unowned=()
for file in "${used[@]}"; do
    # "package[:arch]: /path"; a file no Debian package owns has no such line.
    line="$(dpkg -S "$file" 2>/dev/null | grep -v '^diversion' | head -n 1 || true)"
    if [ -z "$line" ]; then
        unowned+=("$file")
        continue
    fi
    package="${line%%: *}"
    package="${package%%:*}"
    owner_of["$package"]="${owner_of[$package]:-$file}"
done

status=0
for file in "${unowned[@]}"; do
    echo "check_packages: $file belongs to no Debian package (only Debian's packages may be used)" >&2
    status=1
done
for package in $(printf '%s\n' "${!owner_of[@]}" | sort); do
    if ! printf '%s\n' "${listed[@]}" | grep -qxF "$package"; then
        echo "check_packages: $package is missing from scripts/setup.sh's package list" \
            "(it owns ${owner_of[$package]}, which the configure used)" >&2
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "check_packages: ${#used[@]} CMake package files, all from listed packages:" \
        "$(printf '%s\n' "${!owner_of[@]}" | sort | tr '\n' ' ')"
fi
exit "$status"
