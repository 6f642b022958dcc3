#!/usr/bin/env bash
# Compiles the Windows-only sources of the host program with the mingw-w64 cross compiler
# (syntax only: Qt for Windows is not on this machine, so these files keep free of Qt) and
# the resource script with its icon and manifest. Fails on the first error.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host="$here/src/host"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
windres="${MINGW_WINDRES:-x86_64-w64-mingw32-windres}"

for tool in "$cxx" "$windres"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check_windows: $tool not found (Debian package mingw-w64)" >&2
        exit 1
    fi
done

# The Windows forms and the Qt-free portable sources they build on.
sources=("$host"/windows/*.cpp "$host/title_bar_theme.cpp" "$host/text_conversion.cpp"
    "$host/window_placement.cpp")
for source in "${sources[@]}"; do
    "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE \
        -I "$host" "$source"
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for script in "$host"/windows/*.rc; do
    "$windres" --include-dir "$host/windows" -O coff -i "$script" -o "$out/$(basename "$script").o"
done
echo "check_windows: ${#sources[@]} sources and the resources compile for Windows"
