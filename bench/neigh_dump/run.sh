#!/usr/bin/env bash
# Fills a namespace of its own with permanent IPv4 neighbours and times the readers there, once
# per table size.
# Usage: run.sh <qn_bench_neigh_dump> [rounds] [entries ...]     (as root; default 1000 10000 100000)
set -euo pipefail

bench=$(realpath "$1")
rounds=${2:-21}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
ns="qn-bench-neigh-$$"
workdir=$(mktemp -d)
thresh=/proc/sys/net/ipv4/neigh/default/gc_thresh3
old_thresh=$(cat "$thresh")

cleanup() {
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "$workdir"
    if [ "$(cat "$thresh")" != "$old_thresh" ]; then
        echo "$old_thresh" > "$thresh"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

largest=0
for entries in "${sizes[@]}"; do
    [ "$entries" -gt "$largest" ] && largest=$entries
done
# The neighbour table is shared by all namespaces: leave room for ours beside the host's.
needed=$((largest * 2))
if [ "$old_thresh" -lt "$needed" ]; then
    echo "$needed" > "$thresh"
fi

for entries in "${sizes[@]}"; do
    echo "== $entries permanent entries"
    ip netns add "$ns"
    ip -n "$ns" link add qb0 type veth peer name qb1
    awk -v n="$entries" 'BEGIN {
        for (i = 0; i < n; i++) {
            a = int(i / 65536) % 256; b = int(i / 256) % 256; c = i % 256
            printf "neigh add 10.%d.%d.%d lladdr 02:00:00:%02x:%02x:%02x dev qb0 nud permanent\n", a, b, c, a, b, c
        }
    }' > "$workdir/batch"
    ip -n "$ns" -batch "$workdir/batch"
    ip netns exec "$ns" "$bench" "$rounds"
    ip netns del "$ns"
done
