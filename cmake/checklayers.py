#!/usr/bin/env python3
"""Checks that the game's libraries depend on each other in one direction.

The layer table is the one in docs/architecture.md (the table whose header is
"| layer | library | sources |"). Every source file of the game belongs to the
library whose source entry matches it most closely; a file may include only
headers of its own layer and the layers below, and neither the include graph
nor the libraries' DEPS in the CMakeLists.txt files may close a circle.

Prints the layers and the library graph; exits 1 on a violation, 2 when the
table cannot be read.
"""

import argparse
import os
import re
import sys

TABLE_HEADER = re.compile(r"^\|\s*layer\s*\|\s*library\s*\|\s*sources\s*\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LIBRARY_CALL = re.compile(r"brisko_library\s*\(([^)]*)\)", re.DOTALL)
SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl")


class Entry:
    """One source entry of the table: a folder (ends in /), a folder pattern
    with one * standing for one folder name, or a single file."""

    def __init__(self, layer, library, pattern):
        self.layer = layer
        self.library = library
        self.pattern = pattern

    def match(self, path):
        """The library name when path falls under this entry, else None."""
        if "*" in self.pattern:
            head, tail = self.pattern.split("*", 1)
            if not path.startswith(head):
                return None
            rest = path[len(head):]
            name, sep, below = rest.partition("/")
            if not sep or not name or not (tail == "/" or below.startswith(tail[1:])):
                return None
            return self.library.replace("*", name)
        if self.pattern.endswith("/"):
            return self.library if path.startswith(self.pattern) else None
        return self.library if path == self.pattern else None

    def specificity(self):
        return len(self.pattern.replace("*", ""))


def read_table(doc_path):
    entries = []
    with open(doc_path, encoding="utf-8") as doc:
        lines = doc.read().splitlines()
    start = next((i for i, line in enumerate(lines) if TABLE_HEADER.match(line)), None)
    if start is None:
        raise ValueError(f"{doc_path}: no table headed '| layer | library | sources |'")
    for number, line in enumerate(lines[start + 2:], start + 3):
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].isdigit():
            raise ValueError(f"{doc_path}:{number}: a row needs a layer number, a library and sources")
        library = cells[1].strip("`")
        patterns = re.findall(r"`([^`]+)`", cells[2])
        if not patterns:
            raise ValueError(f"{doc_path}:{number}: no sources in backquotes")
        entries.extend(Entry(int(cells[0]), library, p) for p in patterns)
    return entries


def owner(entries, path):
    """(library, layer) of the entry matching path most closely, or None."""
    best = None
    for entry in entries:
        library = entry.match(path)
        if library and (best is None or entry.specificity() > best[2]):
            best = (library, entry.layer, entry.specificity())
    return best[:2] if best else None


def source_files(root, entries):
    tops = sorted({e.pattern.split("/", 1)[0] for e in entries})
    for top in tops:
        base = os.path.join(root, top)
        if os.path.isfile(base):
            yield top
            continue
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS) or name == "CMakeLists.txt":
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def strongly_connected(graph):
    """Tarjan's algorithm: the circles of the graph (components of two or more)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for succ in sorted(graph.get(node, ())):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in on_stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def check(root, doc_path, out):
    entries = read_table(doc_path)
    layers = {}
    problems = []
    graph = {}
    why = {}

    def add_edge(a, b, reason):
        if a != b:
            graph.setdefault(a, set()).add(b)
            graph.setdefault(b, set())
            why.setdefault((a, b), reason)

    for path in source_files(root, entries):
        mine = owner(entries, path)
        if mine is None:
            if path.endswith(SOURCE_EXTENSIONS):
                problems.append(f"{path}: belongs to no library of the layer table")
            continue
        library, layer = mine
        layers[library] = layer
        graph.setdefault(library, set())
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as src:
            text = src.read()
        if path.endswith("CMakeLists.txt"):
            for call in LIBRARY_CALL.findall(text):
                words = call.split()
                if not words:
                    continue
                deps, in_deps = [], False
                for word in words[1:]:
                    if word in ("DEPS", "EXCLUDE"):
                        in_deps = word == "DEPS"
                    elif in_deps:
                        deps.extend(re.findall(r"^([A-Za-z_]\w*)$|TARGET_NAME_IF_EXISTS:(\w+)>", word))
                name = words[0]
                for dep in (a or b for a, b in deps):
                    add_edge(name, dep, f"{path}: {name} links {dep}")
            continue
        for number, included in ((text.count("\n", 0, m.start()) + 1, m.group(1))
                                 for m in INCLUDE.finditer(text)):
            target = owner(entries, included)
            if target is None:
                if os.path.exists(os.path.join(root, included)):
                    problems.append(f"{path}:{number}: includes {included}, which belongs to no layer")
                continue
            add_edge(library, target[0], f"{path}:{number}: includes {included}")
            layers.setdefault(target[0], target[1])
            if target[1] > layer:
                problems.append(f"{path}:{number}: {library} (layer {layer}) includes {included} "
                                f"of {target[0]} (layer {target[1]})")

    for (a, b), reason in sorted(why.items()):
        if a in layers and b in layers and layers[b] > layers[a] and "links" in reason:
            problems.append(f"{reason}, a library of layer {layers[b]} above its own {layers[a]}")

    for circle in strongly_connected(graph):
        members = set(circle)
        ties = [why[(a, b)] for (a, b) in sorted(why) if a in members and b in members]
        problems.append("circle: " + " <-> ".join(circle) + "\n    " + "\n    ".join(ties[:12]))

    out.write("Layers:\n")
    for layer in sorted(set(layers.values())):
        names = sorted(n for n, l in layers.items() if l == layer)
        out.write(f"  {layer}: {' '.join(names)}\n")
    out.write("Libraries and what they use:\n")
    for library in sorted(graph, key=lambda n: (layers.get(n, 0), n)):
        if library in layers:
            uses = sorted(b for b in graph[library] if b in layers)
            out.write(f"  {library} -> {' '.join(uses) if uses else '(nothing)'}\n")
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree")
    parser.add_argument("--table", help="the document holding the layer table "
                        "(default: ROOT/docs/architecture.md)")
    args = parser.parse_args()
    doc = args.table or os.path.join(args.root, "docs", "architecture.md")
    try:
        problems = check(args.root, doc, sys.stdout)
    except (OSError, ValueError) as error:
        print(f"checklayers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(f"checklayers: {problem}", file=sys.stderr)
    if problems:
        print(f"checklayers: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
