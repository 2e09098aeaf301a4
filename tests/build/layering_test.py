#!/usr/bin/env python3
"""Fails when the dialog folders reach past the seams: a Qt, netlink or resolver header included
by their sources, named on their compile lines, or pulled in by any header they include."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

DIALOG_FOLDERS = ("remote_lookup", "adapter_list", "frame", "res")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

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
        if not in_dialog_folder(entry["file"], source_dir):
            continue
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        for pattern, what in FORBIDDEN_FLAGS:
            match = pattern.search(command)
            if match:
                problems.append(f"{os.path.relpath(entry['file'], source_dir)} compiles with {what}: {match.group(0)}")
        out = re.search(r"\s-o\s+(\S+)", command)
        if out:
            objects.append(os.path.join(entry.get("directory", build_dir), out.group(1)))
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


def scan_dependencies(build_dir, objects):
    """Every header each dialog object was compiled from, directly or through another header."""
    problems = []
    for obj in objects:
        headers = recorded_headers(build_dir, obj)
        if headers is None:
            problems.append(f"{os.path.relpath(obj, build_dir)}: no dependency record (build before testing)")
            continue
        found = [f"{header} ({what})" for header in headers for pattern, what in FORBIDDEN_DEPENDENCIES
                 if pattern.search(header)]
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
    flag_problems, objects = scan_compile_commands(args.source_dir, args.build_dir)
    problems += flag_problems
    if sources == 0 or not objects:
        print(f"FAIL: found {sources} dialog sources and {len(objects)} dialog objects; nothing was checked")
        return 1
    problems += scan_dependencies(args.build_dir, objects)

    for p in problems:
        print(f"FAIL: {p}")
    if problems:
        return 1
    print(f"PASS: {sources} sources and {len(objects)} objects of {', '.join(DIALOG_FOLDERS)} see only the seams")
    return 0


if __name__ == "__main__":
    sys.exit(main())
