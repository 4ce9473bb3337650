#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when the program's folders break their layering.

Each folder is a library that may use only the folders below it. CMake refuses a cycle of
links (tools/Layers.cmake) and the compiler a header of a library not linked; this check reads
the includes themselves, so it also fails on a cycle of includes between folders.
It also fails when the Qt-free part of a folder (everything outside its qt/ subfolder)
includes a Qt header or a qt/ header; when a folder above the bus includes the serial port's
interface or calls one of its functions: the bus alone opens, purges, sets up and closes the
port; and when a folder steps around the published headers: an include spelled with "..", or
the source root put on an include path in its CMakeLists.txt.
"""
import pathlib
import re
import sys

FOLDERS = ["platform", "uartio", "bus", "measure", "alarm", "feeds", "notify", "settings", "shell",
           "service", "assets", "display", "widgets", "dialogs"]
# Folders whose libraries build without Qt, apart from their qt/ subfolder.
QT_FREE = ["platform", "uartio", "bus", "measure", "alarm", "feeds", "notify", "settings"]
# Only these folders may include the serial port's C interface or call its functions.
SERIAL_PORT_USERS = ["uartio", "bus"]
SERIAL_PORT_HEADERS = ["uartio/uartio.h", "uartio/LastError.h"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
# The serial port's functions, as the shared library exports them.
SERIAL_PORT_EXPORTS = "uartio/exports.map"
# A comment, a string or a character literal: text in them calls nothing.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
SOURCE_ROOT = re.compile(r'include_directories\s*\([^)]*\$\{(?:PROJECT|CMAKE)_SOURCE_DIR\}\s*[)\s]')


def sources(root, name):
    return sorted(p for p in (root / name).rglob("*.[ch]*") if p.suffix in (".h", ".cpp", ".c"))


def folder_graph(root):
    graph = {name: set() for name in FOLDERS}
    for name in FOLDERS:
        for source in sources(root, name):
            for used in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
                if used in graph and used != name:
                    graph[name].add(used)
    return graph


def find_cycle(graph):
    state = {}  # absent: unseen, 1: on the current path, 2: done

    def visit(node, path):
        state[node] = 1
        for used in sorted(graph[node]):
            if state.get(used) == 1:
                return path[path.index(used):] + [used]
            if used not in state:
                cycle = visit(used, path + [used])
                if cycle:
                    return cycle
        state[node] = 2
        return None

    for node in FOLDERS:
        if node not in state:
            cycle = visit(node, [node])
            if cycle:
                return cycle
    return None


def serial_port_functions(root):
    exports = (root / SERIAL_PORT_EXPORTS).read_text(encoding="utf-8")
    names = re.search(r"global:(.*?)local:", exports, re.S).group(1)
    return re.findall(r"\w+", names)


def rule_breaks(root):
    """Each include or call that breaks a rule, as a line of text."""
    breaks = []
    port_call = re.compile(r"\b(" + "|".join(serial_port_functions(root)) + r")\s*\(")
    for name in FOLDERS:
        for source in sources(root, name):
            relative = source.relative_to(root)
            qt_part = "qt" in relative.parts[1:-1]
            text = source.read_text(encoding="utf-8", errors="replace")
            for bracket, header in ANY_INCLUDE.findall(text):
                if name in QT_FREE and not qt_part:
                    if (bracket == "<" and re.match(r"Q[A-Za-z]", header)) or "/qt/" in header:
                        breaks.append(f"{relative}: Qt-free code includes {header}")
                if name not in SERIAL_PORT_USERS and header in SERIAL_PORT_HEADERS:
                    breaks.append(f"{relative}: only the bus uses the serial port, not {header}")
                if bracket == '"' and ".." in header.split("/"):
                    breaks.append(f"{relative}: {header} steps around the published headers;"
                                  " name it from the source root")
            if name not in SERIAL_PORT_USERS:
                for function in sorted(set(port_call.findall(NOT_CODE.sub(" ", text)))):
                    breaks.append(f"{relative}: only the bus calls the serial port, not {function}")
        cmake = root / name / "CMakeLists.txt"
        if cmake.exists() and SOURCE_ROOT.search(cmake.read_text(encoding="utf-8")):
            breaks.append(f"{cmake.relative_to(root)}: the source root on an include path reaches"
                          " every folder's headers; publish them with qm52_library")
    return breaks


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1]
    failed = False
    cycle = find_cycle(folder_graph(root))
    if cycle:
        print("folder cycle: " + " -> ".join(cycle), file=sys.stderr)
        failed = True
    for line in rule_breaks(root):
        print(line, file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
