#!/usr/bin/env bash
# Fails when a screen can still open a sheet or page that only names a screen to come instead of
# the screen itself. The one page allowed is the fallback for a view name nobody knows, made in
# src/screens/entry_point/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here/src"
bad=0
# Sheet classes and openers that stood in for screens, and the texts they showed.
if grep -rnE --include='*.cpp' --include='*.h' \
    'StandIn|LaterSheet|openLaterSheet|هنوز فراهم نشده|به زودی در دسترس' . |
    grep -v '^\./screens/entry_point/placeholder_page\.cpp:'; then
    echo "check_stand_ins: a screen opens a stand-in instead of the real sheet (above)" >&2
    bad=1
fi
# The placeholder page made anywhere but the entry pages' fallback.
if grep -rn --include='*.cpp' --include='*.h' 'new PlaceholderPage' . |
    grep -v '^\./screens/entry_point/'; then
    echo "check_stand_ins: a placeholder page is opened outside the unknown-view fallback (above)" >&2
    bad=1
fi
exit "$bad"
