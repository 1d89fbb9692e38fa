#!/usr/bin/env python3
"""Fails when src/ has an include that runs upward, files that reach each other, or a
folder that holds more than a third of its lines.

Usage: check_layers.py SRC_DIR

The folders of src/ are layers, each allowed to include only the layers below it
(LAYERS lists the ones right below each; those below them are allowed too); main.cpp
sits on top. Every upward include is printed as file:line.

Within and across the folders, a header and its source are one file: no two of them
may reach each other through their includes. Every such circle is printed as the
chain of includes that closes it, each as file:line.

A folder that holds more than a third of the lines of src/ has become a grab bag: it
is named with its share.

The exit status is 1 when there is any of these.
"""
import pathlib
import re
import sys

# Each layer and the layers right below it.
LAYERS = {
    "text": set(),
    "core": {"text"},
    "platform": {"core"},
    "files": {"platform"},
    "line": {"platform"},
    "console": {"files"},
    "setup": {"line", "console"},
    "term": {"line", "console"},
    "sysop": {"term"},
    "reader": {"sysop"},
    "call": {"reader", "setup"},
    "main.cpp": {"call"},
    "news": {"files"},
    "news_main.cpp": {"news"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]+)"')


def below(layer: str) -> set:
    """Every layer under `layer`, however far down."""
    found = set()
    waiting = list(LAYERS[layer])
    while waiting:
        lower = waiting.pop()
        if lower not in found:
            found.add(lower)
            waiting.extend(LAYERS[lower])
    return found


def stem(relative: pathlib.PurePath) -> str:
    """A header and its source as one file: the path without its suffix."""
    return str(relative.with_suffix(""))


def includes_of(src: pathlib.Path):
    """(file, line number, included path, included folder) for every quoted include."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if match:
                yield path, number, match.group(1), match.group(2)


def upward_includes(src: pathlib.Path) -> list:
    faults = []
    for path, number, _, target in includes_of(src):
        layer = path.relative_to(src).parts[0]
        if layer not in LAYERS:
            faults.append(f"{path}: folder '{layer}' is not a known layer (tools/check_layers.py)")
            continue
        allowed = below(layer)
        if target != layer and target not in allowed:
            names = ", ".join(sorted(allowed)) or "no other folder"
            faults.append(f"{path}:{number}: {layer} includes {target}/, but may include only {names}")
    return sorted(set(faults))


def circles(src: pathlib.Path) -> list:
    """One report per group of files that reach each other (Tarjan's components)."""
    edges = {}  # stem -> {included stem: "file:line" of the first include}
    for path, number, included, _ in includes_of(src):
        here = stem(path.relative_to(src))
        there = stem(pathlib.PurePath(included))
        if here != there:
            edges.setdefault(here, {}).setdefault(there, f"{path}:{number}")
        edges.setdefault(there, {})

    index, lowlink, on_stack, stack, groups = {}, {}, set(), [], []

    def visit(node: str) -> None:
        # An explicit stack instead of recursion, so that a deep chain of includes
        # cannot overflow Python's.
        work = [(node, iter(sorted(edges[node])))]
        index[node] = lowlink[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        while work:
            current, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = lowlink[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    lowlink[current] = min(lowlink[current], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                lowlink[parent] = min(lowlink[parent], lowlink[current])
            if lowlink[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)

    reports = []
    for group in sorted(groups):
        members = set(group)
        # A path from the first file back to itself within the group, for the report.
        start = group[0]
        path, seen, current = [start], {start}, start
        while True:
            following = [n for n in sorted(edges[current]) if n in members]
            step = next((n for n in following if n == start), None) or next(
                (n for n in following if n not in seen), following[0])
            path.append(step)
            if step == start or step in seen:
                break
            seen.add(step)
            current = step
        chain = " -> ".join(f"{a} ({edges[a][b]})" for a, b in zip(path, path[1:]))
        reports.append(f"circle of {len(group)} files ({', '.join(group)}): {chain} -> {path[-1]}")
    return reports


def oversized_folders(src: pathlib.Path) -> list:
    lines = {}
    for path in src.rglob("*"):
        if path.suffix in {".h", ".cpp"}:
            folder = path.relative_to(src).parts[0]
            lines[folder] = lines.get(folder, 0) + len(path.read_text(errors="replace").splitlines())
    total = sum(lines.values())
    return [f"{src / folder}/: {count} of the {total} lines of {src}/, more than a third; "
            "split it by what it holds" for folder, count in sorted(lines.items()) if 3 * count > total]


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    faults = upward_includes(src) + circles(src) + oversized_folders(src)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
