#!/usr/bin/env python3
"""The build's check of includes against the table of edges, on made-up trees: the table has no
cycle, its one file-level back edge passes and nothing else against its order does, whether
written from the source root, beside the file or with "../"."""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "include_edges.py")
sys.path.insert(0, os.path.dirname(CHECKER))
import include_edges  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# Headers every made-up tree has.
HEADERS = ["remote_lookup/remote_lookup_dlg.h", "remote_lookup/find_note.h", "frame/mac_text.h",
           "platform/rtnl/records.h", "platform/ui/afx.h", "cli/common/printable.h", "res/quistral/ids.h"]

# (source, include line, what the problem says, or None when the include is allowed)
CASES = [
    ("frame/remote_lookup_app.cpp", '#include "remote_lookup/remote_lookup_dlg.h"', None),
    ("frame/about_dlg.cpp", '#include "remote_lookup/remote_lookup_dlg.h"', "closes a cycle"),
    ("frame/remote_lookup_app.cpp", '#include "remote_lookup/find_note.h"', "closes a cycle"),
    ("frame/about_dlg.cpp", '#include "../remote_lookup/find_note.h"', 'written "../remote_lookup/find_note.h"'),
    ("frame/about_dlg.cpp", '#include <remote_lookup/find_note.h>', "frame may not depend on remote_lookup"),
    ("platform/rtnl/x.cpp", '#include "../../cli/common/printable.h"', "closes a cycle"),
    ("cli/quistral/x.cpp", '#include "platform/ui/afx.h"', "cli may not depend on platform/ui"),
    ("remote_lookup/x.cpp", '#include "platform/rtnl/records.h"', "not one of platform/'s seams"),
    ("remote_lookup/x.cpp", '#include "platform/ui/afx.h"', None),
    ("remote_lookup/x.cpp", '#include "../frame/mac_text.h"', None),
    ("remote_lookup/x.cpp", '#include "find_note.h"', None),
    ("res/quistral/x.cpp", '#include "res/quistral/ids.h"', None),
]

cycle = include_edges.cycle_in(include_edges.ALLOWED)
check(cycle is None, f"the table has a cycle: {cycle}")
closing = {**include_edges.ALLOWED, "frame": include_edges.ALLOWED["frame"] | {"remote_lookup"}}
found = include_edges.cycle_in(closing)
check(found is not None and "frame" in found and "remote_lookup" in found,
      f"a table with frame -> remote_lookup added shows no cycle: {found}")

for source, line, expected in CASES:
    with tempfile.TemporaryDirectory(prefix="qn-include-edges-") as tree:
        for rel in HEADERS + [source]:
            os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
            with open(os.path.join(tree, rel), "w", encoding="utf-8") as f:
                f.write(line + "\n" if rel == source else "#pragma once\n")
        problems, count = include_edges.scan(tree)
        label = f"{source}: {line}"
        check(count == len(set(HEADERS + [source])), f"{label}: read {count} sources")
        if expected is None:
            check(problems == [], f"{label}: refused: {problems}")
        else:
            check(len(problems) == 1 and expected in problems[0], f"{label}: {problems}, not one saying {expected!r}")
        # What the build runs: its status and its words, and no stamp when it refuses.
        stamp = os.path.join(tree, "stamp")
        run = subprocess.run([sys.executable, CHECKER, "--source-dir", tree, "--stamp", stamp],
                             capture_output=True, text=True)
        check(run.returncode == (0 if expected is None else 1), f"{label}: the build's check ended {run.returncode}")
        check(os.path.exists(stamp) == (expected is None), f"{label}: stamp {'missing' if expected is None else 'made'}")
        if expected is not None:
            check(expected in run.stderr, f"{label}: the build says {run.stderr.strip()!r}")

for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print(f"PASS: {len(CASES)} includes, the table acyclic")
