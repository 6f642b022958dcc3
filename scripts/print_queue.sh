#!/usr/bin/env bash
# A real print queue for the tests: CUPS with a CUPS-PDF queue named "PDF", which writes each job
# as a PDF file into ~/PDF. Installs the driver when missing and starts the scheduler when it is not
# running (a container does not start it). Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
for p in cups cups-client printer-driver-cups-pdf; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        "$here/scripts/apt_run.sh" update
        "$here/scripts/apt_run.sh" install -y --no-install-recommends \
            cups cups-client printer-driver-cups-pdf
        break
    fi
done
# lpstat -r exits 0 either way: read what it says.
running() { lpstat -r 2>/dev/null | grep -q "is running"; }
if ! running; then
    $SUDO /usr/sbin/cupsd
    for _ in $(seq 1 50); do
        running && break
        sleep 0.2
    done
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
    # lpadmin warns that printer drivers are deprecated; the queue is made all the same.
    $SUDO lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>&1 |
        grep -v "deprecated" || true
fi
lpstat -p PDF
