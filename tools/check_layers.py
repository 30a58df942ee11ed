#!/usr/bin/env python3
"""Fails the build when a source file includes a header of a layer above its own.

The layers, lowest first, one folder and one static library each: core/ (the pure core: no
windows.h, built natively too), win/ (handle owners, text encoding, registry, process launcher,
trace, system DLLs), net/ and system/ (side by side, both on win/), engine/ (the install run),
then ui/ (the installer's window) and uninstall/ (the uninstaller, which needs no network).
usage: check_layers.py SOURCE_ROOT"""
import os
import re
import sys

# What each layer's folder may include besides itself.
ALLOWED = {
    "core": set(),
    "win": {"core"},
    "net": {"core", "win"},
    "system": {"core", "win"},
    "engine": {"core", "win", "net", "system"},
    "ui": {"core", "win", "net", "system", "engine"},
    "uninstall": {"core", "win", "system"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^">]+)[">]')


def main():
    root = sys.argv[1]
    wrong = []
    for layer, allowed in ALLOWED.items():
        folder = os.path.join(root, layer)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    where = "%s/%s:%d: " % (layer, name, number)
                    if layer == "core" and header.lower() == "windows.h":
                        wrong.append(where + "core/ is built natively and may not include windows.h")
                        continue
                    target = header.split("/")[0] if "/" in header else None
                    if target in ALLOWED and target != layer and target not in allowed:
                        wrong.append(where + "%s/ may not include %s" % (layer, header))
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
