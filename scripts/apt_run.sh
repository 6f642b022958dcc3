#!/usr/bin/env bash
# Runs one apt-get command (as root, or through sudo), waiting while another installation holds the
# package manager's locks instead of failing at once: apt-get waits for the install lock itself
# (DPkg::Lock::Timeout), but "update" does not wait for the package lists' lock. Bounded: after ten
# minutes the error stands.
#
# Usage: scripts/apt_run.sh update | install PACKAGE...
set -euo pipefail
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
deadline=$((SECONDS + 600))
said=0
while :; do
    status=0
    output="$("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq \
        "$@" 2>&1)" || status=$?
    if [ "$status" -eq 0 ]; then
        [ -z "$output" ] || printf '%s\n' "$output"
        exit 0
    fi
    if ! grep -q -e "Could not get lock" -e "Unable to lock" <<<"$output" || [ "$SECONDS" -ge "$deadline" ]; then
        printf '%s\n' "$output" >&2
        exit "$status"
    fi
    if [ "$said" -eq 0 ]; then
        echo "setup: another package installation holds the package manager's lock; waiting for it (up to 10 minutes)"
        said=1
    fi
    sleep 5
done
