#!/usr/bin/env python3
"""Fails when the program's folders include each other in a cycle.

Each folder is a library that may use only the folders below it. CMake refuses a cycle of
links (tools/Layers.cmake), but a header is found through the source root by every library,
so an include alone could still reach upwards; this check reads the includes themselves.
"""
import pathlib
import re
import sys

FOLDERS = ["platform", "uartio", "bus", "measure", "feeds", "notify", "shell", "assets",
           "display", "widgets", "dialogs"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)


def folder_graph(root):
    graph = {name: set() for name in FOLDERS}
    for name in FOLDERS:
        for source in (root / name).glob("*.[ch]*"):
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


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1]
    cycle = find_cycle(folder_graph(root))
    if cycle:
        print("folder cycle: " + " -> ".join(cycle), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
