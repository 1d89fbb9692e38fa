#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a folder above its own.

Usage: check_layers.py SRC_DIR

The folders of src/ are layers, each allowed to include only the ones listed for it
below; main.cpp sits on top. Every upward include is printed as file:line, and the
exit status is 1 when there is any.
"""
import pathlib
import re
import sys

ALLOWED = {
    "core": set(),
    "text": set(),
    "platform": {"core"},
    "setup": {"core", "platform"},
    "term": {"core", "platform"},
    "sysop": {"core", "platform", "term"},
    "reader": {"core", "platform", "term", "sysop"},
    "call": {"core", "platform", "term", "sysop", "reader", "setup"},
    "main.cpp": {"core", "platform", "call"},
    "news": {"core", "text", "platform"},
    "news_main.cpp": {"core", "text", "platform", "news"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def layer_of(src: pathlib.Path, path: pathlib.Path) -> str:
    relative = path.relative_to(src)
    return relative.parts[0]


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        layer = layer_of(src, path)
        if layer not in ALLOWED:
            faults.append(f"{path}: folder '{layer}' is not a known layer (tools/check_layers.py)")
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            target = match.group(1)
            if target == layer:
                continue
            if target not in ALLOWED[layer]:
                allowed = ", ".join(sorted(ALLOWED[layer])) or "no other folder"
                faults.append(f"{path}:{number}: {layer} includes {target}/, "
                              f"but may include only {allowed}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
