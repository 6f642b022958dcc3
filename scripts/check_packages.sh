#!/usr/bin/env bash
# After configure: every CMake package the configure loaded must come from a Debian package that
# scripts/setup.sh installs by name. A package that is only present here by chance (installed by
# hand, or pulled in as another package's dependency) breaks the build on a fresh machine, so it
# fails here, named, instead.
#
# The answer is kept beside the build (check-packages.ok), keyed by what it was drawn from: the
# configure's cache and file list, the package list, this script and the machine's package
# database. While none of them changes, the check is not made again.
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

mapfile -t listed < <("$here/scripts/setup.sh" --list-packages)

# A re-configure rewrites the cache and the file list; an installed or removed package changes
# dpkg's status file.
passed="$build/check-packages.ok"
key="$({
    cat "$cache" "${BASH_SOURCE[0]}"
    awk '/^build build\.ninja: RERUN_CMAKE/ { print; exit }' "$ninja_file"
    printf '%s\n' "${listed[@]}"
    stat -c '%Y %s' /var/lib/dpkg/status 2>/dev/null || true
} | sha256sum | cut -d' ' -f1)"
if [ -f "$passed" ] && [ "$(cat "$passed")" = "$key" ]; then
    exit 0
fi
rm -f "$passed"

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

# One question to dpkg for every file: "package[:arch]: /path" for each file a package owns (an
# absolute path matches only itself); a file no Debian package owns has no such line.
declare -A owning=()
while IFS= read -r line; do
    case "$line" in *"diversion "*) continue ;; esac
    path="${line#*: }"
    [ -z "${owning[$path]:-}" ] || continue
    package="${line%%: *}"
    owning["$path"]="${package%%:*}"
done < <(dpkg -S "${used[@]}" 2>/dev/null || true)

declare -A owner_of=()
unowned=()
for file in "${used[@]}"; do
    package="${owning[$file]:-}"
    if [ -z "$package" ]; then
        unowned+=("$file")
        continue
    fi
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
    echo "$key" >"$passed"
fi
exit "$status"
