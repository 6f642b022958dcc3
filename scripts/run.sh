#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program. Extra arguments reach the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "$build/bin/solvanta" "$@"
