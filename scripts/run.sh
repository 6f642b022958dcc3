#!/usr/bin/env bash
# Sets up the machine, builds, and starts the program. Extra arguments reach the program.
#
# With SOLVANTA_SITE_API set, the program talks to that server. Without it, the central server is
# out of reach of a machine like this one, so the server double of the tests is started on a free
# local port and the program is pointed at it; the double stops when the program exits.
#
#   scripts/run.sh                  the program (and, with no server named, the double)
#   scripts/run.sh --second-device  a second device of the same store, with its own data folder
#                                   and device name, on the double the first one started
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOLVANTA_BUILD_DIR:-$here/build}"
# Where a running double leaves its address for a second device.
address_file="$build/run/double-address"

second=0
if [ "${1:-}" = "--second-device" ]; then
    second=1
    shift
fi

if [ "$second" -eq 1 ]; then
    if [ -z "${SOLVANTA_SITE_API:-}" ]; then
        if [ ! -s "$address_file" ]; then
            echo "run: no server double is running; start the first device with scripts/run.sh" >&2
            exit 1
        fi
        SOLVANTA_SITE_API="$(cat "$address_file")"
    fi
    data="${SOLVANTA_SECOND_DEVICE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/solvanta-second-device}"
    mkdir -p "$data/documents"
    echo "run: second device, data in $data, server $SOLVANTA_SITE_API"
    # Its own database and documents folders, and a device name of its own.
    SOLVANTA_SITE_API="$SOLVANTA_SITE_API" SOLVANTA_DB_DIR="$data" \
        SOLVANTA_DOCUMENTS_DIR="$data/documents" COMPUTERNAME="second-device" \
        exec "$build/bin/solvanta" "$@"
fi

"$here/scripts/setup.sh"
# The program, and the double it may need; the tests are built by scripts/test.sh.
"$here/scripts/build.sh" solvanta solvanta_test_server

if [ -n "${SOLVANTA_SITE_API:-}" ]; then
    exec "$build/bin/solvanta" "$@"
fi

mkdir -p "$build/run"
log="$build/run/double.log"
: >"$log"
"$build/bin/solvanta_test_server" --port 0 </dev/null >"$log" 2>&1 &
double=$!
stop_double() {
    kill "$double" 2>/dev/null || true
    wait "$double" 2>/dev/null || true
    rm -f "$address_file"
    [ -z "${follower:-}" ] || kill "$follower" 2>/dev/null || true
}
trap stop_double EXIT
trap 'exit 130' INT TERM

# The double prints its address on a line of its own once it listens.
address=""
for _ in $(seq 1 100); do
    address="$(grep -m1 -E '^http://127\.0\.0\.1:[0-9]+/$' "$log" || true)"
    [ -n "$address" ] && break
    kill -0 "$double" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$address" ]; then
    echo "run: the server double did not start:" >&2
    cat "$log" >&2
    exit 1
fi
echo "$address" >"$address_file"
phone="$(sed -n 's/^demo store: //p' "$log" | head -n1)"
echo "run: no SOLVANTA_SITE_API given, so the local server double runs at $address; sign in with the demo store's phone $phone (one-time codes are printed below as sent; scripts/run.sh --second-device starts a second device)"
# Each one-time code as the double "sends" it.
tail -n +1 -f "$log" --pid="$double" 2>/dev/null | grep --line-buffered '^code for ' | sed -u 's/^/run: /' &
follower=$!

status=0
SOLVANTA_SITE_API="$address" "$build/bin/solvanta" "$@" || status=$?
exit "$status"
