#!/usr/bin/env python3
"""The #include graph of src/, module by module.

A module is a header and the source file of the same name (output.h and
output.cpp are one module "output"); an edge A -> B means that a file of
A includes B's header. Prints the edges, then every circle: a set of
modules each of which reaches every other one through the edges. Exits
with 1 when there is a circle, so that it can serve as a check once the
graph has none.

    scripts/include-graph.py          edges and circles
    scripts/include-graph.py --cycles circles only
"""
import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(path):
    return str(path.relative_to(SRC).with_suffix(""))


def edges():
    graph = {}
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = module_of(path)
        targets = graph.setdefault(source, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            for base in (path.parent, SRC):
                header = base / name
                if header.exists():
                    target = module_of(header)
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


def main():
    graph = edges()
    if "--cycles" not in sys.argv[1:]:
        for source in sorted(graph):
            for target in sorted(graph[source]):
                print(f"{source} -> {target}")
    found = circles(graph)
    for component in found:
        print("circle: " + " ".join(component))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
