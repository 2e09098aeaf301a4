#!/usr/bin/env bash
# Writes the linker script that puts the functions one host's lookup runs side by side at the start
# of quistral-cli's text (cmake/quistral_cli_hot_text.ld), so that its start-up faults in two or
# three stretches of the image instead of one in every 64 KiB of it. The functions are those
# callgrind sees run in quistral-cli's one-host ways (with and without -n, a vendor, JSON) inside a
# namespace of the script's own. Run it again when those paths change: a function missing from the
# list costs only its page, a name no longer built matches nothing.
# Usage: hot_text.sh <build dir> > cmake/quistral_cli_hot_text.ld     (as root; needs valgrind)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
. "$here/common.sh"
quistral="$build/bin/quistral-cli"
command -v valgrind >/dev/null || { echo "hot_text.sh: needs valgrind" >&2; exit 2; }

work=$(mktemp -d)
bench_files+=("$work")
"$quistral" --rebuild-vendor-index --vendor-cache "$work" 2>/dev/null
ns="qn-bench-hot-$$"
bench_namespace "$ns"
ip -n "$ns" neigh add 198.18.0.5 lladdr 00:1b:21:00:00:05 dev qb0 nud permanent
ip -n "$ns" neigh add 198.18.0.6 lladdr 00:00:5e:00:53:06 dev qb0 nud permanent

run=0
for ways in "--no-vendor 198.18.0.5" "-n --no-vendor 198.18.0.5" "198.18.0.5" "198.18.0.6" "-n 198.18.0.5" \
            "--json 198.18.0.5"; do
    run=$((run + 1))
    # shellcheck disable=SC2086 # the ways are words
    ip netns exec "$ns" valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/run.$run" \
        "$quistral" --vendor-cache "$work" $ways > /dev/null
done

# The image's functions in the order the runs first name them, each with its constructor or
# destructor twin (one of a pair is an alias in the other's section). callgrind knows a function
# moved out of .text by name but not by object, so the image's own are told by nm. main and the
# static constructors stay where the default script puts them, among the start-up code already.
python3 - "$quistral" "$work"/run.* <<'EOF'
import re, subprocess, sys
image, runs = sys.argv[1], sys.argv[2:]
symbols = subprocess.run(["nm", "--defined-only", image], capture_output=True, text=True, check=True).stdout
own = {f[2] for f in (line.split() for line in symbols.splitlines()) if len(f) == 3 and f[1] in "TtWw"}
names, seen = [], set()
for path in runs:
    for line in open(path, errors="replace"):
        m = re.match(r"^c?fn=\(\d+\) (.*)$", line.rstrip("\n"))
        if m:
            name = re.sub(r"'\d+$", "", m.group(1))
            if name in own and name not in seen:
                seen.add(name)
                names.append(name)
print("/* Written by bench/cli/hot_text.sh: the functions one host's lookup runs, first in the text. */")
print("SECTIONS\n{\n  .text.hot : {")
written = set()
for name in names:
    if name == "main" or name.startswith("_GLOBAL__sub_I"):
        continue
    twins = {name}
    for a, b in (("C1E", "C2E"), ("D1E", "D2E"), ("C2E", "C1E"), ("D2E", "D1E")):
        if a in name:
            twins.add(name.replace(a, b))
    for twin in sorted(twins - written):
        written.add(twin)
        print(f"    *(.text.{twin})")
print("  }\n}\nINSERT BEFORE .text;")
EOF
