#!/usr/bin/env python3
"""Fails when a folder of ours reaches where the table of edges (cmake/include_edges.py, which the
build checks too) does not let it: by an include of its own, or through any header its objects are
compiled from (the dialog folders and res/ to no Qt, netlink or resolver header and to no Qt or
libmnl flags on their compile lines, cli/ to nothing of the dialogs, platform/ to nothing above it).
Run on each face's build: the sources are the same, the headers they pull in differ."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import include_edges  # noqa: E402
from include_edges import DIALOG_FOLDERS, SOURCE_SUFFIXES, folder_of  # noqa: E402

# What no object of a folder may depend on, through any header: the netlink core and the module
# behind the IP Helper seam stay out of the dialogs, and nothing below reaches above it.
FORBIDDEN_FOLDERS = {
    "dialog": {"platform/rtnl", "cli"},
    "cli": {"platform/ui", "remote_lookup", "adapter_list", "frame", "res"},
    "platform": {"remote_lookup", "adapter_list", "frame", "res", "cli"},
}
# The IP Helper folder's seam, and the Windows face it chooses; its other headers are the module's.
IPHLPAPI_SEAM = {"platform/iphlpapi/iphlpapi.h", "platform/iphlpapi/win32/iphlpapi.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)

# What a dialog source must not name itself.
FORBIDDEN_INCLUDES = [
    (re.compile(r"^Qt[A-Za-z]*(/|$)|^Q[A-Z][A-Za-z]*(\.h)?$"), "a Qt header"),
    (re.compile(r"^(linux|asm)/"), "a kernel (netlink) header"),
    (re.compile(r"^libmnl/"), "libmnl"),
    (re.compile(r"^(netdb|resolv)\.h$|^arpa/"), "a resolver header"),
]

# What no header a dialog object depends on may be. glibc's own headers pull in a few linux/
# headers (errno.h, limits.h), so the kernel's netlink and interface headers are named here.
FORBIDDEN_DEPENDENCIES = [
    (re.compile(r"/qt6/|/Qt[A-Z][A-Za-z]*/"), "a Qt header"),
    (re.compile(r"/linux/(netlink|rtnetlink|neighbour|if|if_[a-z_]*|genetlink)\.h$"), "a netlink header"),
    (re.compile(r"/libmnl/"), "libmnl"),
    (re.compile(r"/(netdb|resolv)\.h$|/arpa/"), "a resolver header"),
]

# What a dialog source's compile line must not carry: Qt's or libmnl's flags.
FORBIDDEN_FLAGS = [
    (re.compile(r"(-I|-isystem\s*)\S*(qt6|Qt[A-Z])"), "Qt's include path"),
    (re.compile(r"-DQT_"), "a Qt definition"),
    (re.compile(r"(-I|-isystem\s*)\S*mnl"), "libmnl's include path"),
]


def in_dialog_folder(path, source_dir):
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(source_dir))
    return rel.split(os.sep)[0] in DIALOG_FOLDERS


def group_of(folder):
    if folder in DIALOG_FOLDERS:
        return "dialog"
    if folder == "cli":
        return "cli"
    if folder is not None and folder.startswith("platform"):
        return "platform"
    return None


def forbidden_header(obj_folder, header, source_dir):
    """Why a header an object of obj_folder depends on is out of its reach, or None."""
    path = os.path.realpath(header if os.path.isabs(header) else os.path.join(source_dir, header))
    rel = os.path.relpath(path, os.path.realpath(source_dir))
    if rel.startswith(".."):
        return None
    there = folder_of(rel)
    group = group_of(obj_folder)
    if there is None or group is None:
        return None
    if there in FORBIDDEN_FOLDERS[group]:
        return f"{rel} ({there})"
    if group == "dialog" and there == "platform/iphlpapi" and rel.replace(os.sep, "/") not in IPHLPAPI_SEAM:
        return f"{rel} (the IP Helper module)"
    return None


def scan_sources(source_dir):
    problems, count = [], 0
    for folder in DIALOG_FOLDERS:
        for root, _dirs, files in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                count += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    for pattern, what in FORBIDDEN_INCLUDES:
                        if pattern.search(header):
                            problems.append(f"{os.path.relpath(path, source_dir)} includes {header} ({what})")
    return problems, count


def scan_compile_commands(source_dir, build_dir):
    path = os.path.join(build_dir, "compile_commands.json")
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    problems, objects = [], []
    for entry in entries:
        rel = os.path.relpath(os.path.realpath(entry["file"]), os.path.realpath(source_dir))
        folder = folder_of(rel)
        if group_of(folder) is None:
            continue
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        out = re.search(r"\s-o\s+(\S+)", command)
        if not in_dialog_folder(entry["file"], source_dir):
            if out:
                objects.append((os.path.join(entry.get("directory", build_dir), out.group(1)), folder))
            continue
        for pattern, what in FORBIDDEN_FLAGS:
            match = pattern.search(command)
            if match:
                problems.append(f"{os.path.relpath(entry['file'], source_dir)} compiles with {what}: {match.group(0)}")
        if out:
            objects.append((os.path.join(entry.get("directory", build_dir), out.group(1)), folder))
    return problems, objects


def recorded_headers(build_dir, obj):
    """The files obj was compiled from, as the generator recorded them: Ninja in its own log, the
    Makefiles generator in the compiler's depfile beside the object; None when neither has one."""
    ninja = shutil.which("ninja")
    if ninja and os.path.exists(os.path.join(build_dir, ".ninja_deps")):
        p = subprocess.run([ninja, "-C", build_dir, "-t", "deps", os.path.relpath(obj, build_dir)],
                           capture_output=True, text=True)
        if p.returncode != 0 or "(VALID)" not in p.stdout:
            return None
        return [line.strip() for line in p.stdout.splitlines()[1:] if line.strip()]
    try:
        with open(obj + ".d") as f:
            text = f.read()
    except OSError:
        return None
    return text.replace("\\\n", " ").split(":", 1)[-1].split()


def scan_dependencies(source_dir, build_dir, objects):
    """Every header each object of ours was compiled from, directly or through another header."""
    problems = []
    for obj, folder in objects:
        headers = recorded_headers(build_dir, obj)
        if headers is None:
            problems.append(f"{os.path.relpath(obj, build_dir)}: no dependency record (build before testing)")
            continue
        found = []
        for header in headers:
            if folder in DIALOG_FOLDERS:
                found += [f"{header} ({what})" for pattern, what in FORBIDDEN_DEPENDENCIES if pattern.search(header)]
            reason = forbidden_header(folder, header, source_dir)
            if reason:
                found.append(reason)
        if found:
            more = f" and {len(found) - 1} more" if len(found) > 1 else ""
            problems.append(f"{os.path.relpath(obj, build_dir)} depends on {found[0]}{more}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()

    problems, sources = scan_sources(args.source_dir)
    edge_problems, edge_sources = include_edges.scan(args.source_dir)
    problems += edge_problems
    flag_problems, objects = scan_compile_commands(args.source_dir, args.build_dir)
    problems += flag_problems
    dialog_objects = [o for o, folder in objects if folder in DIALOG_FOLDERS]
    if sources == 0 or not dialog_objects:
        print(f"FAIL: found {sources} dialog sources and {len(dialog_objects)} dialog objects; nothing was checked")
        return 1
    problems += scan_dependencies(args.source_dir, args.build_dir, objects)

    for p in problems:
        print(f"FAIL: {p}")
    if problems:
        return 1
    print(f"PASS: {sources} sources and {len(dialog_objects)} objects of {', '.join(DIALOG_FOLDERS)} see only "
          f"the seams; {edge_sources} sources and {len(objects)} objects keep to the table of edges")
    return 0


if __name__ == "__main__":
    sys.exit(main())
