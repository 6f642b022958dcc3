#!/usr/bin/env bash
# Fails on an #include that points to a higher layer than the including file's own, against the
# order written in docs/architecture.md (the line that starts with "Layer order:").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
order_line=$(grep -m1 '^Layer order:' "$here/docs/architecture.md" || true)
if [ -z "$order_line" ]; then
    echo "check_layers: no 'Layer order:' line in docs/architecture.md" >&2
    exit 1
fi
cd "$here/src"
find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | awk -v order="${order_line#Layer order:}" '
    function layer_of(path,    parts, n) {
        n = split(path, parts, "/")
        if (n == 1) { sub(/\.(h|cpp)$/, "", path); return path }
        return parts[1]
    }
    BEGIN {
        n = split(order, names, ",")
        for (i = 1; i <= n; i++) { gsub(/[ \t`.]/, "", names[i]); rank[names[i]] = i }
        bad = 0
    }
    {
        file = $0
        own = layer_of(file)
        if (!(own in rank)) { printf "check_layers: %s is in no layer of docs/architecture.md\n", file; bad = 1; next }
        while ((getline line < file) > 0) {
            if (line !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            target = line
            sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
            if (target !~ /\//) {
                if (target != "constants.h" && target != "main.h") continue
            }
            t = layer_of(target)
            if (!(t in rank)) continue
            if (rank[t] > rank[own]) { printf "check_layers: %s includes %s (%s is above %s)\n", file, target, t, own; bad = 1 }
        }
        close(file)
    }
    END { exit bad }
'
echo "check_layers: every include points to its own layer or a lower one"
