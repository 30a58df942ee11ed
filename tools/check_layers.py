#!/usr/bin/env python3
"""Fails the build when a source file includes a header of a layer above its own.

The layers, lowest first: the pure core (no windows.h; its headers may be included anywhere),
system/ (handle owners, text encoding, registry, files, processes), net/ (which may use
system/), engine/ (the install run), then ui/ (the installer's window) and uninstall/ (the
uninstaller), which may use everything below but not each other.
usage: check_layers.py SOURCE_ROOT"""
import os
import re
import sys

# The pure core's headers: built natively too, so they cannot reach Windows or a layer.
CORE = {"engine/manifest.h", "engine/manifest_signature.h", "net/url_template.h",
        "net/version.h", "net/random.h", "ui/layout.h", "ui/ui_element.h", "ui/element_table.h",
        "ui/ui_texts.h", "engine/engine_texts.h", "system/system_texts.h"}
# What each layer's folder may include besides the core and itself.
ALLOWED = {
    "system": set(),
    "net": {"system"},
    "engine": {"system", "net"},
    "ui": {"system", "net", "engine"},
    "uninstall": {"system", "net"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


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
                    if not match or "/" not in match.group(1):
                        continue
                    header = match.group(1)
                    target = header.split("/")[0]
                    if header in CORE or target == layer or target in allowed:
                        continue
                    if target in ALLOWED:
                        wrong.append("%s/%s:%d: %s/ may not include %s" % (
                            layer, name, number, layer, header))
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
