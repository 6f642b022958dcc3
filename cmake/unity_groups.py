#!/usr/bin/env python3
"""Packs a target's sources into unity groups whose files share no file-local name.

A unity build compiles several .cpp files as one unit, so two files that each keep a helper of the
same name in an anonymous namespace (or a static function, a file-scope constant, a macro) would
clash. Such names are read from each file (a reading on the safe side: it may see a name that is
not one, never the other way round in the project's style) and files are packed first-fit into
groups of at most N that share none. A file that defines a macro or opens no unity at all
(`// unity: alone` anywhere in it) is compiled alone.

Usage: unity_groups.py N OUTPUT FILE...   Writes "file|group" lines to OUTPUT.
"""
import re
import sys

DECLARATION = re.compile(
    r"^(?:template\s*<[^;{]*>\s*)?"
    r"(?:(?:static|inline|constexpr|const|constinit|thread_local|extern|unsigned|signed)\s+)*"
    r"[\w:<>,\s\*&]*?\b(\w+)\s*(?:\(|=|\{|;|\[)")
TYPE = re.compile(r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
KEYWORDS = {"if", "for", "while", "switch", "return", "case", "do", "else", "sizeof", "decltype",
            "operator", "new", "delete", "throw", "static_assert", "alignas", "noexcept"}


def local_names(text):
    """Names declared at file scope or in an anonymous namespace, and whether it defines macros."""
    names = set()
    defines_macro = False
    depth = 0  # braces below namespace scope (namespaces of any kind are not counted)
    stack = []
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("#define"):
            defines_macro = True
        # The project's format starts a file-scope declaration at the line's start and indents
        # its continuation lines, which are not read as declarations.
        skipped = ("#", "//", "*", "/*", "namespace", 'extern "C"')
        if depth == 0 and raw[:1].strip() and not line.startswith(skipped):
            qualified = re.match(r"^[\w:<>,\s\*&~]*\w+::~?\w+\s*\(", line)
            if not qualified:
                for pattern in (TYPE, ALIAS, DECLARATION):
                    match = pattern.match(line)
                    if match and match.group(1) not in KEYWORDS:
                        names.add(match.group(1))
                        break
        # Follow braces; a namespace, named or not, does not deepen: what is declared in it may
        # clash (a constant has internal linkage in a named namespace too).
        code = re.sub(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|//.*$', "", line)
        for match in re.finditer(r"namespace\s*(\w*)\s*\{|\{|\}", code):
            token = match.group(0)
            if token.startswith("namespace"):
                stack.append("namespace")
            elif token == "{":
                stack.append("block")
                depth += 1
            else:
                kind = stack.pop() if stack else "block"
                if kind != "namespace":
                    depth -= 1
    return names, defines_macro


def main():
    size = int(sys.argv[1])
    output = sys.argv[2]
    groups = []  # [names, members]
    lines = []
    for path in sys.argv[3:]:
        if not path.endswith(".cpp"):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        names, defines_macro = local_names(text)
        if defines_macro or "unity: alone" in text:
            continue
        for index, (taken, members) in enumerate(groups):
            if len(members) < size and not (taken & names):
                taken |= names
                members.append(path)
                break
        else:
            groups.append([set(names), [path]])
    for index, (_, members) in enumerate(groups):
        for path in members:
            lines.append(f"{path}|{index}")
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
