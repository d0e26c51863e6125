#!/usr/bin/env python3
"""Reads the quoted includes of the program's folders and checks the layers they make.

   scripts/check_includes.py [--root DIR] [--order]

Each application folder (gif, display, viewer, filedlg, export) and each module of the
platform (core, kernel, gdi, user, backend, host, and include: the win16 API headers) is one
node; `app/` is two, its headers (the shared records and services every folder may use) and
its sources (start-up and the main window procedure, which call every folder). An include of
a file in another node is an edge. The check fails, printing the includes at fault, when the
edges make a cycle or when platform/core includes anything of the platform but its own files
and the API headers. --order prints the nodes lowest first.

Only `#include "..."` lines count; an include found nowhere in the tree (a system or a
generated header) is no edge. Tests, fuzz targets, tools and benchmarks are left out: they
exist to reach into every layer.
"""

import argparse
import os
import re
import sys

APP_FOLDERS = ["app", "gif", "display", "viewer", "filedlg", "export"]
PLATFORM_MODULES = ["include", "core", "kernel", "gdi", "user", "backend", "host"]
# What platform/core may include besides itself: it is the lowest layer.
CORE_ALLOWED = {"platform/include", "platform/core"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def node_of(rel):
    """The node a file (path relative to the root, with '/') belongs to, or None."""
    parts = rel.split("/")
    if parts[0] == "app":
        return "app headers" if rel.endswith((".h", ".hpp")) else "app sources"
    if parts[0] in APP_FOLDERS:
        return parts[0]
    if parts[0] == "platform" and len(parts) > 2 and parts[1] in PLATFORM_MODULES:
        return "platform/" + parts[1]
    return None


def search_dirs(root, rel):
    """Where the compiler looks for a quoted include of this file, in its order: the file's
    own directory, then the include paths of its side (see the CMakeLists)."""
    here = os.path.dirname(os.path.join(root, rel))
    api = os.path.join(root, "platform", "include")
    if rel.startswith("platform/"):
        return [here, api, os.path.join(root, "platform"), root]
    return [here, root, api]


def read_edges(root):
    """Every include that crosses nodes: (from node, to node) -> [(file, line, text)]."""
    edges = {}
    nodes = set()
    tops = APP_FOLDERS + ["platform/" + m for m in PLATFORM_MODULES]
    for top in tops:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                source = node_of(rel)
                if source is None:
                    continue
                nodes.add(source)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        if target is None:
                            continue
                        dest = node_of(target)
                        if dest is None or dest == source:
                            continue
                        nodes.add(dest)
                        edges.setdefault((source, dest), []).append(
                            (rel, number, line.strip()))
    return nodes, edges


def resolve(root, rel, name):
    for d in search_dirs(root, rel):
        candidate = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def components(nodes, edges):
    """The strongly connected components of more than one node (Tarjan), each sorted."""
    succ = {n: sorted(d for (s, d) in edges if s == n) for n in nodes}
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for n in sorted(nodes):
        if n not in index:
            visit(n)
    return found


def cycles(nodes, edges):
    """For each node on a cycle, the shortest cycle through it (breadth first inside its
    component), each cycle once: the few loops a reader has to break, not every path."""
    found, seen = [], set()
    for component in components(nodes, edges):
        members = set(component)
        for start in component:
            parent, queue, closing = {start: None}, [start], None
            while queue and closing is None:
                v = queue.pop(0)
                for (s, d) in sorted(edges):
                    if s != v or d not in members:
                        continue
                    if d == start:
                        closing = v
                        break
                    if d not in parent:
                        parent[d] = v
                        queue.append(d)
            path = [closing]
            while path[-1] != start:
                path.append(parent[path[-1]])
            path.reverse()  # start ... closing, and closing includes start
            key = frozenset(zip(path, path[1:] + path[:1]))
            if key not in seen:
                seen.add(key)
                found.append(path)
    return found


def order(nodes, edges):
    """The nodes lowest first, each after everything it includes; of those that could come
    next, the platform's before the application's, then by name."""
    placed, result = set(), []
    while len(result) < len(nodes):
        ready = [n for n in nodes if n not in placed and
                 all(d in placed for (s, d) in edges if s == n)]
        if not ready:
            break  # a cycle: reported by cycles()
        n = min(ready, key=lambda n: (not n.startswith("platform/"), n))
        placed.add(n)
        result.append(n)
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks that the folders include no cycle.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree")
    parser.add_argument("--order", action="store_true", help="print the layers, lowest first")
    args = parser.parse_args()

    nodes, edges = read_edges(args.root)
    failed = False
    for path in cycles(nodes, edges):
        failed = True
        print("include cycle: " + " -> ".join(path + path[:1]))
        for s, d in zip(path, path[1:] + path[:1]):
            for rel, number, text in edges[(s, d)]:
                print(f"  {rel}:{number}: {text}   ({s} -> {d})")
    for (s, d), sites in sorted(edges.items()):
        if s == "platform/core" and d not in CORE_ALLOWED:
            failed = True
            for rel, number, text in sites:
                print(f"platform/core includes a layer above it: {rel}:{number}: {text}   ({d})")
    if args.order and not failed:
        for n in order(nodes, edges):
            below = sorted({d for (s, d) in edges if s == n})
            print(n + (": " + ", ".join(below) if below else ""))
    if failed:
        print("check_includes: the folders' includes break the layers (README, Layout)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
