#!/usr/bin/env bash
# Fills a namespace of its own with permanent IPv4 neighbours and times the readers there.
# Usage: run.sh <qn_bench_neigh_dump> [entries] [rounds]     (as root)
set -euo pipefail

bench=$(realpath "$1")
entries=${2:-100000}
rounds=${3:-21}
ns="qn-bench-neigh-$$"
batch=$(mktemp)
thresh=/proc/sys/net/ipv4/neigh/default/gc_thresh3
old_thresh=$(cat "$thresh")

cleanup() {
    ip netns del "$ns" 2>/dev/null || true
    rm -f "$batch"
    if [ "$(cat "$thresh")" != "$old_thresh" ]; then
        echo "$old_thresh" > "$thresh"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The neighbour table is shared by all namespaces: leave room for ours beside the host's.
needed=$((entries * 2))
if [ "$old_thresh" -lt "$needed" ]; then
    echo "$needed" > "$thresh"
fi

ip netns add "$ns"
ip -n "$ns" link add qb0 type veth peer name qb1
awk -v n="$entries" 'BEGIN {
    for (i = 0; i < n; i++) {
        a = int(i / 65536) % 256; b = int(i / 256) % 256; c = i % 256
        printf "neigh add 10.%d.%d.%d lladdr 02:00:00:%02x:%02x:%02x dev qb0 nud permanent\n", a, b, c, a, b, c
    }
}' > "$batch"
ip -n "$ns" -batch "$batch"

ip netns exec "$ns" "$bench" "$rounds"
