#!/usr/bin/env bash
# Makes a namespace of its own with veth pairs and bridges and times the adapter readers there.
# Usage: run.sh <qn_bench_link_dump> [rounds] [links]     (as root; default 51 rounds, 200 links)
set -euo pipefail

bench=$(realpath "$1")
rounds=${2:-51}
links=${3:-200}
ns="qn-bench-link-$$"
workdir=$(mktemp -d)

cleanup() {
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One bridge in twenty links, the rest veth pairs with both ends inside.
bridges=$((links / 20))
pairs=$(((links - bridges) / 2))
bridges=$((links - 2 * pairs))
ip netns add "$ns"
awk -v pairs="$pairs" -v bridges="$bridges" 'BEGIN {
    for (i = 0; i < pairs; i++)
        printf "link add qlv%d type veth peer name qlp%d\n", i, i
    for (i = 0; i < bridges; i++)
        printf "link add qlb%d type bridge\n", i
}' > "$workdir/batch"
ip -n "$ns" -batch "$workdir/batch"
ip -n "$ns" link set lo up
ip netns exec "$ns" "$bench" "$rounds"
