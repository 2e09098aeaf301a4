#!/usr/bin/env python3
"""Reads a configured tree's targets and install rules from CMake's file API, which every generator
writes alike (the tree must have been configured with a codemodel-v2 query in place).

  codemodel.py query <build dir>              asks for the codemodel before the configure
  codemodel.py targets <build dir>            prints each target's name
  codemodel.py layout <build dir> <multiarch> checks where the install puts each program and file
"""

import glob
import json
import os
import sys

GUI, CLI = "quistral-nembrin", "quistral-nembrin-cli"


def codemodel(build):
    reply = os.path.join(build, ".cmake/api/v1/reply")
    index = json.load(open(sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]))
    entry = next(o for o in index["objects"] if o["kind"] == "codemodel")
    model = json.load(open(os.path.join(reply, entry["jsonFile"])))
    return reply, model["configurations"][0]


def installers(build):
    reply, config = codemodel(build)
    targets = {i: t["name"] for i, t in enumerate(config["targets"])}
    for directory in config["directories"]:
        for rule in json.load(open(os.path.join(reply, directory["jsonFile"]))).get("installers", []):
            yield directory["source"], targets.get(rule.get("targetIndex")), rule


def layout(build, multiarch):
    """Every install rule belongs to one of the two packages, and each program and the module go
    where the Debian package and the presets put them, whatever prefix and generator."""
    failures = []
    want = {"quistral": (GUI, "bin"), "nembrin": (GUI, "bin"),
            "quistral-cli": (CLI, "bin"), "nembrin-cli": (CLI, "bin"),
            "iphlpapi": (GUI, f"lib/{multiarch}/quistral-nembrin")}
    seen = {}
    for source, target, rule in installers(build):
        what = f"{source}: {rule['type']} rule" + (f" of {target}" if target else "")
        if rule.get("component") not in (GUI, CLI):
            failures.append(f"{what} installs into component {rule.get('component')!r}, which no package takes")
        if os.path.isabs(rule.get("destination", "")):
            failures.append(f"{what} installs to the absolute {rule['destination']}")
        if target:
            seen[target] = (rule.get("component"), rule.get("destination"))
    for target, expected in want.items():
        if seen.get(target) != expected:
            failures.append(f"{target}: installed as {seen.get(target)}, not {expected}")
    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


def main():
    command, build = sys.argv[1], sys.argv[2]
    if command == "query":
        folder = os.path.join(build, ".cmake/api/v1/query")
        os.makedirs(folder, exist_ok=True)
        open(os.path.join(folder, "codemodel-v2"), "w").close()
        return 0
    if command == "targets":
        print("\n".join(t["name"] for t in codemodel(build)[1]["targets"]))
        return 0
    if command == "layout":
        return layout(build, sys.argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
