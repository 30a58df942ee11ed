#!/usr/bin/env python3
"""Fails the build when the installer's or the uninstaller's code calls a file API by path where
the allow-list does not say why that path is safe.

The elevated programs work in folders ordinary users may write; there a path can be re-pointed
between a check and a use, and a link followed. Their file work goes through handles (held
folders, OpenRelative, MoveInto); each remaining by-path call is listed in
tools/by_path_allowed.txt as "file  call  count  reason": at most count calls of that API in
that file, for the reason given. A new call, or one more than listed, fails; so does an entry
without a reason.
usage: check_by_path.py SOURCE_ROOT [ALLOW_LIST]"""
import os
import re
import sys

FOLDERS = ["engine", "net", "system", "ui", "uninstall", "win"]
CALLS = {
    "CreateFileW": r"\bCreateFileW\s*\(",
    "DeleteFileW": r"\bDeleteFileW\s*\(",
    "MoveFileExW": r"\bMoveFileExW\s*\(",
    "MoveFileW": r"\bMoveFileW\s*\(",
    "CopyFileW": r"\bCopyFileW\s*\(",
    "CreateDirectoryW": r"\bCreateDirectoryW\s*\(",
    "RemoveDirectoryW": r"\bRemoveDirectoryW\s*\(",
    "SHCreateDirectoryExW": r"\bSHCreateDirectoryExW\s*\(",
    "LR_LOADFROMFILE": r"\bLR_LOADFROMFILE\b",
    "Image::FromFile": r"\bImage::FromFile\s*\(",
    "_wfopen": r"\b_wfopen\s*\(",
    "IPersistFile::Save": r"\bIPersistFile\b[\s\S]*?->Save\s*\(",
    "ShellExecuteW": r"\bShellExecuteW\s*\(",
    "ShellExecuteExW": r"\bShellExecuteExW\s*\(",
}
COMMENT = re.compile(r"//[^\n]*|/\*[\s\S]*?\*/")
STRING = re.compile(r'L?"(?:\\.|[^"\\\n])*"')


def code_of(text):
    """The text without comments and string contents (a name in a comment is no call)."""
    return STRING.sub('""', COMMENT.sub("", text))


def read_allowed(path):
    allowed, wrong = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 3)
            if len(parts) < 4 or not parts[2].isdigit() or parts[1] not in CALLS:
                wrong.append("%s:%d: want 'file call count reason'" % (path, number))
                continue
            allowed[(parts[0], parts[1])] = int(parts[2])
    return allowed, wrong


def main():
    root = sys.argv[1]
    allowed, wrong = read_allowed(sys.argv[2] if len(sys.argv) > 2 else
                                  os.path.join(root, "tools", "by_path_allowed.txt"))
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        for name in sorted(os.listdir(top)):
            if not name.endswith((".cpp", ".h")):
                continue
            relative = folder + "/" + name
            with open(os.path.join(top, name), encoding="utf-8") as f:
                code = code_of(f.read())
            for call, pattern in CALLS.items():
                found = len(re.findall(pattern, code))
                limit = allowed.get((relative, call), 0)
                if found > limit:
                    wrong.append("%s: %d call(s) of %s by path, %d allowed: work through a "
                                 "handle, or add it to the allow-list with why its path is safe"
                                 % (relative, found, call, limit))
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
