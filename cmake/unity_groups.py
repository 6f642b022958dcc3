#!/usr/bin/env python3
"""Packs a target's sources into unity groups whose files share no file-local name.

A unity build compiles several .cpp files as one unit, so two files that each keep a helper of the
same name in an anonymous namespace (or a static function, a file-scope constant, a macro) would
clash. Such names are read from each file (a reading on the safe side: it may see a name that is
not one, never the other way round in the project's style) and files are packed first-fit into
groups of at most N that share none. A file that defines a macro or opens no unity at all
(`// unity: alone` anywhere in it) is compiled alone, as is one with a file-scope `using namespace`
(it would bring names into the files after it). A use of an all-capitals macro at file scope
(`QTEST_MAIN(...)`) declares nothing. With --stems no two files of a group share a file name
(test files include "<stem>.moc" from their group's one folder). With --headers DIR the names a
file sees from the headers below DIR it includes ("support/typing.h") may not be a file-local name
of another file of its group.

Usage: unity_groups.py [--stems] [--headers DIR] N OUTPUT FILE...   Writes "file|group" lines to OUTPUT.
"""
import os
import re
import sys

DECLARATION = re.compile(
    r"^(?:template\s*<[^;{]*>\s*)?"
    r"(?:(?:static|inline|constexpr|const|constinit|thread_local|extern|unsigned|signed)\s+)*"
    r"[\w:<>,\s\*&]*?\b(\w+)\s*(?:\(|=|\{|;|\[)")
TYPE = re.compile(r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
USING_DECLARATION = re.compile(r"^using\s+(?:typename\s+)?[\w:]*::(\w+)\s*;")
MACRO_USE = re.compile(r"^[A-Z][A-Z0-9_]*\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "return", "case", "do", "else", "sizeof", "decltype",
            "operator", "new", "delete", "throw", "static_assert", "alignas", "noexcept"}


def local_names(text):
    """Names declared at file scope or in an anonymous namespace, and whether it must be alone."""
    names = set()
    alone = False
    depth = 0  # braces below namespace scope (namespaces of any kind are not counted)
    stack = []
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("#define"):
            alone = True
        if depth == 0 and re.match(r"^using\s+namespace\b", line):
            alone = True
        # The project's format starts a file-scope declaration at the line's start and indents
        # its continuation lines, which are not read as declarations.
        skipped = ("#", "//", "*", "/*", "namespace", 'extern "C"')
        if depth == 0 and raw[:1].strip() and not line.startswith(skipped):
            qualified = re.match(r"^[\w:<>,\s\*&~]*\w+::~?\w+\s*\(", line)
            if not qualified and not MACRO_USE.match(line):
                for pattern in (TYPE, ALIAS, USING_DECLARATION, DECLARATION):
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
    return names, alone


def header_names(path, folder, cache):
    """File-scope names of the project headers below `folder` that `path` includes."""
    names = set()
    with open(path, encoding="utf-8", errors="replace") as source:
        includes = re.findall(r'^\s*#\s*include\s+"([^"]+)"', source.read(), re.MULTILINE)
    for include in includes:
        header = os.path.join(folder, include)
        if header not in cache:
            cache[header] = set()
            if include.endswith(".h") and os.path.isfile(header):
                with open(header, encoding="utf-8", errors="replace") as source:
                    cache[header] = local_names(source.read())[0]
        names |= cache[header]
    return names


def main():
    arguments = sys.argv[1:]
    stems = False
    headers = None
    while arguments[0].startswith("--"):
        option = arguments.pop(0)
        if option == "--stems":
            stems = True
        elif option == "--headers":
            headers = arguments.pop(0)
    size = int(arguments[0])
    output = arguments[1]
    groups = []  # [own names, names seen from headers, members]
    cache = {}
    lines = []
    for path in arguments[2:]:
        if not path.endswith(".cpp"):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        names, alone = local_names(text)
        if alone or "unity: alone" in text:
            continue
        if stems:
            names.add("file name " + path.rsplit("/", 1)[-1])
        seen = header_names(path, headers, cache) if headers else set()
        for own, visible, members in groups:
            clash = own & names or own & seen or visible & names
            if len(members) < size and not clash:
                own |= names
                visible |= seen
                members.append(path)
                break
        else:
            groups.append([set(names), set(seen), [path]])
    for index, (_, _, members) in enumerate(groups):
        for path in members:
            lines.append(f"{path}|{index}")
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
