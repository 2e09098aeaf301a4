#!/usr/bin/env python3
"""Fails the build when a source of ours includes a header of a folder that the table of edges does
not let its folder depend on. An include is resolved as the compiler resolves it: a quoted one
first beside the including file (so "../x/y.h" counts too), then from the source root. The table
has no cycle; the one edge against its order is named file by file in BACK_EDGES.

  include_edges.py --source-dir <dir> [--stamp <file>]   checks, and touches the stamp on success
  include_edges.py --edges                               prints the table's edges"""

import argparse
import os
import re
import sys

# Which of our folders each folder may include headers of, besides its own. A platform folder is
# named with its subfolder ("platform/net"); "platform" alone is platform/'s own top level.
# Read as a graph it has no cycle: each folder lies above those it names.
ALLOWED = {
    "remote_lookup": {"frame", "res"},
    "adapter_list": {"frame", "res"},
    "frame": {"res"},
    "res": set(),
    "cli": {"platform/rtnl", "platform/mac", "platform/fd", "platform/net", "platform/packet"},
    "platform": {"platform/win32"},
    "platform/win32": set(),
    "platform/fd": set(),
    "platform/mac": set(),
    "platform/rtnl": {"platform/mac", "platform/fd"},
    "platform/packet": {"platform/fd"},
    "platform/net": {"platform", "platform/win32", "platform/fd"},
    "platform/iphlpapi": {"platform", "platform/rtnl", "platform/mac", "platform/net", "platform/win32"},
    "platform/ui": {"platform", "platform/net", "platform/win32"},
}

# The one edge against the table's order: Quistral's application object, in frame/, runs the
# dialog of remote_lookup/. Only this source may include only this header.
BACK_EDGES = {
    ("frame/remote_lookup_app.cpp", "remote_lookup/remote_lookup_dlg.h"),
}

DIALOG_FOLDERS = ("remote_lookup", "adapter_list", "frame", "res")
CHECKED_TOPS = DIALOG_FOLDERS + ("cli", "platform")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

# The headers of platform/ that the dialog folders and res/ may include: the seams.
SEAMS = {
    "platform/windef.h",
    "platform/net/winsock.h",
    "platform/net/module.h",
    "platform/net/message_text.h",
    "platform/iphlpapi/iphlpapi.h",
    "platform/mac/mac_address.h",
    "platform/ui/afx.h",
    "platform/ui/winuser.h",
    "platform/ui/resources.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def folder_of(rel):
    """The table's name for the folder of a path relative to the source root, or None."""
    parts = rel.replace(os.sep, "/").split("/")
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return parts[0] if parts[0] in ALLOWED else None


def is_dialog(folder):
    return folder in DIALOG_FOLDERS


def cycle_in(table):
    """A cycle of the table as a list of folders (first one repeated at its end), or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for there in sorted(table.get(folder, ())):
            if state.get(there) == "open":
                return path[path.index(there):] + [there]
            if there not in state:
                found = visit(there, path + [there])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(table):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def resolve(source_dir, including, quote, header):
    """The included file relative to the source root, as the compiler finds it, or None when it
    is not a file of the source tree (a system header, a generated one)."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(including), header))
    candidates.append(os.path.join(source_dir, header))
    root = os.path.realpath(source_dir)
    for candidate in candidates:
        if os.path.isfile(candidate):
            rel = os.path.relpath(os.path.realpath(candidate), root)
            return None if rel.startswith("..") else rel.replace(os.sep, "/")
    return None


def edge_problem(rel, header, table=ALLOWED, back_edges=BACK_EDGES):
    """Why the source rel may not include header (both relative to the source root), or None."""
    here, there = folder_of(rel), folder_of(header)
    if here is None or there is None or there == here:
        return None
    if (rel, header) in back_edges:
        return None
    if is_dialog(here) and there.startswith("platform"):
        if header not in SEAMS:
            return f"{rel} includes {header}, which is not one of platform/'s seams"
        return None
    if there not in table.get(here, set()):
        closes = " and closes a cycle" if here in reachable(table, there) else ""
        return f"{rel} includes {header}: {here} may not depend on {there}{closes}"
    return None


def reachable(table, start):
    seen, todo = set(), [start]
    while todo:
        folder = todo.pop()
        for there in table.get(folder, ()):
            if there not in seen:
                seen.add(there)
                todo.append(there)
    return seen


def sources(source_dir):
    for top in CHECKED_TOPS:
        for root, _dirs, files in os.walk(os.path.join(source_dir, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, name)


def scan(source_dir, table=ALLOWED, back_edges=BACK_EDGES):
    """Every problem of the tree's includes, and how many sources were read."""
    problems, count = [], 0
    cycle = cycle_in(table)
    if cycle:
        problems.append("the table of edges has a cycle: " + " -> ".join(cycle))
    for path in sources(source_dir):
        count += 1
        rel = os.path.relpath(path, source_dir).replace(os.sep, "/")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for quote, header in INCLUDE.findall(text):
            target = resolve(source_dir, path, quote, header)
            if target is None:
                continue
            problem = edge_problem(rel, target, table, back_edges)
            if problem:
                if target != header:
                    problem += f' (written "{header}")'
                problems.append(problem)
    return problems, count


def edges(table=ALLOWED, back_edges=BACK_EDGES):
    lines = [f"{here} -> {there}" for here in sorted(table) for there in sorted(table[here])]
    lines += [f"{source} -> {header} (the one file-level back edge)" for source, header in sorted(back_edges)]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir")
    parser.add_argument("--stamp")
    parser.add_argument("--edges", action="store_true")
    args = parser.parse_args()
    if args.edges:
        print("\n".join(edges()))
        return 0
    problems, count = scan(args.source_dir)
    if count == 0:
        problems.append(f"no sources found under {args.source_dir}")
    for p in problems:
        print(f"include edges: {p}", file=sys.stderr)
    if problems:
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write(f"{count} sources keep to the table of edges\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
