#!/usr/bin/env bash
# Installs everything the build, the tests and the program need on Debian 12.
# Safe to run again: apt-get skips what is present, fonts are fetched once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    g++ cmake ninja-build pkg-config ccache mold
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-charts-dev qt6-svg-dev
    qt6-httpserver-dev libqt6sql6-sqlite libqt6opengl6-dev qt6-qpa-plugins libgl-dev
    qt6-image-formats-plugins qt6-translations-l10n
    libzxing-dev zlib1g-dev libcups2-dev libbenchmark-dev
    xvfb xauth fonts-noto-core fonts-symbola poppler-utils sqlite3 python3-fonttools
    mingw-w64
)

# scripts/check_packages.sh compares what the configure used with this list.
if [ "${1:-}" = "--list-packages" ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

# One question to dpkg for the whole list; a package it does not know has no line.
declare -A installed=()
while IFS=$'\t' read -r name state; do
    [ "$state" != "install ok installed" ] || installed["$name"]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi
if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    "$here/scripts/apt_run.sh" update
    "$here/scripts/apt_run.sh" install -y --no-install-recommends "${missing[@]}"
fi

# The Persian UI font and the Material icon forms are not in Debian in the forms we need;
# they come from the npm registry's packages at set-up time, never at run time.
fonts="$here/.fonts-cache"
font_missing=0
for f in Vazirmatn-{Regular,Bold,Medium}.ttf material-icons{,-outlined,-round}.woff2; do
    [ -f "$fonts/$f" ] || font_missing=1
done
if [ "$font_missing" -eq 1 ]; then
    mkdir -p "$fonts"
    tmp="$(mktemp -d)"
    (cd "$tmp" && npm pack --silent vazirmatn@33 material-icons@1 >/dev/null)
    tar -xzf "$tmp"/vazirmatn-*.tgz -C "$tmp" package/fonts/ttf
    cp "$tmp"/package/fonts/ttf/Vazirmatn-{Regular,Bold,Medium}.ttf "$fonts/"
    rm -rf "$tmp/package"
    tar -xzf "$tmp"/material-icons-*.tgz -C "$tmp" package/iconfont
    cp "$tmp"/package/iconfont/material-icons{,-outlined,-round}.woff2 "$fonts/"
    rm -rf "$tmp"
fi

# The icon fonts unpacked once here: registered as WOFF2, each start decompressed every one of
# them (twice: once to register it, once at its first drawing), 25-35 ms before the first paint.
for form in material-icons{,-outlined,-round}; do
    [ -f "$fonts/$form.ttf" ] ||
        /usr/bin/python3 -c 'import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])' "$fonts/$form.woff2" "$fonts/$form.ttf"
done

# The printed documents' copy of the text font: every letter it draws maps back to text in a PDF.
# Debian's own Python: python3-fonttools is installed for it, not for another python3 on PATH.
for style in Regular Bold; do
    [ -f "$fonts/SolvantaPrint-$style.ttf" ] ||
        /usr/bin/python3 "$here/scripts/print_font.py" "$fonts/Vazirmatn-$style.ttf" \
            "$fonts/SolvantaPrint-$style.ttf"
done
