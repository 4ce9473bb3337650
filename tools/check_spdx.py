#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a source file does not name its licence in an SPDX line near its top.

Sources are the C++ files, the CMake files and the scripts (by suffix or by a #! line) git
tracks (every file under the folder when it is no git checkout); data such as the fuzz
corpus, test fixtures and pictures is not a source.
"""
import pathlib
import subprocess
import sys

SUFFIXES = {".cpp", ".h", ".c", ".cmake", ".sh", ".py"}
NAMES = {"CMakeLists.txt"}
MARK = "SPDX-License-Identifier:"
HEAD_LINES = 3  # a shebang, then the SPDX line; or an editor line of a manual page
# The hash of these two keys the cached Qt build for Windows: a changed byte means building
# Qt again, about an hour and a half.
EXEMPT = {"tools/windows/build-qt.sh", "tools/windows/mingw-for-qtbase.cmake"}


def is_script(path):
    with path.open("rb") as data:
        return data.read(2) == b"#!"


def sources(root):
    try:
        listed = subprocess.run(["git", "-C", str(root), "ls-files"], check=True,
                                capture_output=True, text=True).stdout.splitlines()
        paths = [root / name for name in listed]
    except (OSError, subprocess.CalledProcessError):
        paths = [p for p in root.rglob("*")
                 if not any(part.startswith(("build", ".")) for part in p.relative_to(root).parts)]
    return [p for p in paths
            if p.is_file() and (p.suffix in SUFFIXES or p.name in NAMES or is_script(p))]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = []
    for path in sorted(sources(root)):
        name = path.relative_to(root).as_posix()
        if name in EXEMPT:
            continue
        with path.open(encoding="utf-8", errors="replace") as text:
            head = [text.readline() for _ in range(HEAD_LINES)]
        if not any(MARK in line for line in head):
            missing.append(name)
    for name in missing:
        print(f"no SPDX licence line at the top: {name}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
