#!/usr/bin/env python3
"""The #include graph of src/, module by module, and its two checks.

A module is a header and the source file of the same name (output.h and
output.cpp are one module "output"); an edge A -> B means that a file of
A includes B's header. Two faults are reported, and either makes the exit
status 1:

- a circle: a set of modules each of which reaches every other one
  through the edges;
- a module that reaches the driver (driver.h), directly or through the
  header of everything (morva.h): the driver uses the modules, and no
  module calls it. Only the program (main) and morva.h itself may.

    scripts/include-graph.py              edges, then the faults
    scripts/include-graph.py --check      the faults only
    scripts/include-graph.py --src DIR    the graph of another tree
    scripts/include-graph.py --self-test  the checks on trees that have
                                          each fault, and on one without
"""
import pathlib
import re
import sys
import tempfile

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
DRIVER = "driver"
# The modules that may reach the driver: the program, and the header of
# everything that the programs, the tools and the tests include.
DRIVER_USERS = {"main", "morva", DRIVER}


def module_of(src, path):
    return str(path.relative_to(src).with_suffix(""))


def edges(src):
    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = module_of(src, path)
        targets = graph.setdefault(source, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            for base in (path.parent, src):
                header = base / name
                if header.exists():
                    target = module_of(src, header)
                    if target != source:
                        targets.add(target)
                    break
    return graph


def circles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def path_to_driver(graph, start):
    """The modules from start to the driver, or None when it reaches none."""
    came_from, queue = {start: None}, [start]
    while queue:
        node = queue.pop(0)
        if node == DRIVER:
            path = []
            while node is not None:
                path.append(node)
                node = came_from[node]
            return list(reversed(path))
        for target in sorted(graph.get(node, ())):
            if target not in came_from:
                came_from[target] = node
                queue.append(target)
    return None


def faults(graph):
    found = ["circle: " + " ".join(component) for component in circles(graph)]
    for module in sorted(graph):
        if module in DRIVER_USERS:
            continue
        path = path_to_driver(graph, module)
        if path:
            found.append("reaches the driver: " + " -> ".join(path))
    return found


def self_test():
    """The checks on small trees: each fault found, a clean tree passed."""
    trees = {
        "clean": ({"a.h": "b.h", "b.h": "", "driver.h": "a.h", "morva.h": "driver.h", "main.cpp": "morva.h"}, []),
        "circle": ({"a.h": "b.h", "b.h": "", "b.cpp": "c.h", "c.h": "a.h", "d.h": "a.h"}, ["circle: a b c"]),
        "driver": ({"a.h": "morva.h", "morva.h": "driver.h", "driver.h": "", "main.cpp": "driver.h"},
                   ["reaches the driver: a -> morva -> driver"]),
    }
    failed = 0
    for name, (files, expected) in trees.items():
        with tempfile.TemporaryDirectory() as directory:
            root = pathlib.Path(directory)
            for file, included in files.items():
                (root / file).write_text(f'#include "{included}"\n' if included else "", encoding="utf-8")
            got = faults(edges(root))
        if got != expected:
            print(f"self-test {name}: expected {expected}, got {got}")
            failed = 1
    return failed


def main(arguments):
    if "--self-test" in arguments:
        return self_test()
    src = SRC
    if "--src" in arguments:
        src = pathlib.Path(arguments[arguments.index("--src") + 1])
    graph = edges(src)
    if "--check" not in arguments:
        for source in sorted(graph):
            for target in sorted(graph[source]):
                print(f"{source} -> {target}")
    found = faults(graph)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
