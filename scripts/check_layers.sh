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

# Screen folders may include each other only one way: a cycle between them (a page table included
# back by the pages it builds, two screens opening each other) is named and fails. Screens open
# each other by name through route/view_factory instead.
find screens -name '*.h' -o -name '*.cpp' | sort | awk '
    {
        file = $0
        split(file, parts, "/"); own = parts[2]
        folders[own] = 1
        while ((getline line < file) > 0) {
            if (line !~ /^[ \t]*#[ \t]*include[ \t]*"screens\//) continue
            target = line
            sub(/^[^"]*"screens\//, "", target); sub(/\/.*$/, "", target)
            if (target == own) continue
            if (!((own, target) in edge)) { edge[own, target] = file; next_of[own] = next_of[own] " " target }
        }
        close(file)
    }
    function visit(folder, depth,    n, targets, i, t, j, cycle) {
        state[folder] = 1
        stack[depth] = folder
        n = split(next_of[folder], targets, " ")
        for (i = 1; i <= n; i++) {
            t = targets[i]
            if (state[t] == 1) {
                for (j = depth; stack[j] != t; j--) { }
                cycle = stack[j]
                for (j++; j <= depth; j++) cycle = cycle " -> " stack[j]
                printf "check_layers: screen folders include each other in a cycle: %s -> %s (%s)\n", cycle, t, edge[folder, t]
                bad = 1
            } else if (state[t] == 0) {
                visit(t, depth + 1)
            }
        }
        state[folder] = 2
    }
    END {
        bad = 0
        for (f in folders) state[f] = 0
        for (f in folders) if (state[f] == 0) visit(f, 1)
        exit bad
    }
'
echo "check_layers: the screen folders include each other without a cycle"

# Only src/db prepares SQL: elsewhere a statement, a QSqlQuery or a call of the statement helpers
# fails, naming the file.
sql_pattern='QSqlQuery|"(SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER|PRAGMA|WITH) |" (WHERE|FROM|ORDER BY|AND) |\b(updateMap|insertMap|selectRows|selectFirst|selectValue|selectResult)\('
sql_bad=0
while IFS= read -r file; do
    grep -nE "$sql_pattern" "$file" | sed "s|^|check_layers: SQL outside src/db: $file:|" >&2
    sql_bad=1
done < <(grep -rlE "$sql_pattern" --include='*.h' --include='*.cpp' . | sed 's|^\./||' | grep -v '^db/' | sort)
[ "$sql_bad" = 0 ] || exit 1
echo "check_layers: no SQL outside src/db"

# Screens are handed the database (their constructor's `DB&`); only the layers below them and the
# composition root reach for the process's one instance.
singleton_bad=$(grep -rn 'DB::instance()' --include='*.h' --include='*.cpp' screens components || true)
if [ -n "$singleton_bad" ]; then
    printf '%s\n' "$singleton_bad" | sed 's|^|check_layers: a screen calls the database singleton: |' >&2
    exit 1
fi
echo "check_layers: no screen calls the database singleton"
