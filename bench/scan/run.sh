#!/usr/bin/env bash
# A /24 scan against arp-scan -l, side by side in namespaces of our own: a LAN bridge with 20
# answering peers (each in a namespace of its own), then a LAN where every address answers.
# Usage (as root): bench/scan/run.sh QUISTRAL_CLI [rounds]
set -euo pipefail

quistral=$(realpath "$1")
rounds=${2:-11}
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 2; }
command -v arp-scan >/dev/null || { echo "arp-scan is missing (scripts/setup installs it)" >&2; exit 2; }

tag=qnscan-$$
namespaces=()
work=$(mktemp -d)
cleanup() {
    for ns in "${namespaces[@]}"; do
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ns_add() {
    ip netns add "$1"
    namespaces+=("$1")
    ip -n "$1" link set lo up
}

# lan_setup PEERS ADDRESSES_PER_LAST_PEER: ours (10.90.0.1/24 on sa0) and peers 10.90.0.2... on one bridge.
lan_setup() {
    local peers=$1 extra=$2
    ns_add "$tag-lan"
    ip -n "$tag-lan" link add br0 type bridge
    ip -n "$tag-lan" link set br0 up
    ns_add "$tag-ours"
    ip -n "$tag-ours" link add sa0 type veth peer name port0 netns "$tag-lan"
    ip -n "$tag-ours" addr add 10.90.0.1/24 dev sa0
    ip -n "$tag-ours" link set sa0 up
    ip -n "$tag-lan" link set port0 master br0 up
    for i in $(seq 1 "$peers"); do
        ns_add "$tag-p$i"
        ip -n "$tag-p$i" link add eth0 type veth peer name "port$i" netns "$tag-lan"
        ip -n "$tag-p$i" addr add "10.90.0.$((i * 11 % 250 + 2))/24" dev eth0
        ip -n "$tag-p$i" link set eth0 up
        ip -n "$tag-lan" link set "port$i" master br0 up
    done
    # The last peer holds every other address: then all of them answer.
    if [ "$extra" -gt 0 ]; then
        for a in $(seq 2 254); do
            ip -n "$tag-p$peers" addr add "10.90.0.$a/24" dev eth0 2>/dev/null || true
        done
    fi
    sleep 1
}

lan_teardown() {
    for ns in "${namespaces[@]}"; do
        ip netns del "$ns" 2>/dev/null || true
    done
    namespaces=()
}

# run_one NAME: one timed run of a reader after a flushed table; prints "seconds cpu-seconds" and
# leaves the hosts found in $work/NAME.hosts.
run_one() {
    ip -n "$tag-ours" neigh flush dev sa0
    local out="$work/$1.out"
    case $1 in
        quistral) /usr/bin/time -f "%e %U %S" -o "$work/time" ip netns exec "$tag-ours" \
                      "$quistral" -n --no-vendor -j -s 10.90.0.0/24 -t 1 > "$out" || true
                  python3 -c 'import json,sys; [print(h["dst"], h["lladdr"]) for h in json.load(open(sys.argv[1]))]' \
                      "$out" | sort > "$work/$1.hosts" ;;
        arp-scan) /usr/bin/time -f "%e %U %S" -o "$work/time" ip netns exec "$tag-ours" \
                      arp-scan -I sa0 -l -q -x > "$out"
                  awk 'NF >= 2 { print $1, $2 }' "$out" | sort -u > "$work/$1.hosts" ;;
    esac
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/time"
}

# bench SCENARIO PEERS EXTRA: rounds of both readers in a fresh random order, medians and ratios.
bench() {
    local scenario=$1
    lan_setup "$2" "$3"
    : > "$work/quistral.times"
    : > "$work/arp-scan.times"
    for r in $(seq 0 "$rounds"); do
        for reader in $(printf 'quistral\narp-scan\n' | shuf); do
            result=$(run_one "$reader")
            # Round 0 warms up and is not counted.
            [ "$r" -eq 0 ] || echo "$result" >> "$work/$reader.times"
        done
        if ! cmp -s "$work/quistral.hosts" "$work/arp-scan.hosts"; then
            echo "$scenario round $r: quistral-cli and arp-scan found different hosts:" >&2
            diff "$work/quistral.hosts" "$work/arp-scan.hosts" >&2 || true
        fi
    done
    local found
    found=$(wc -l < "$work/quistral.hosts")
    python3 - "$scenario" "$found" "$work/quistral.times" "$work/arp-scan.times" <<'PY'
import statistics, sys
scenario, found, q, a = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
def med(path, col):
    return statistics.median(float(line.split()[col]) for line in open(path) if line.strip())
qw, qc, aw, ac = med(q, 0), med(q, 1), med(a, 0), med(a, 1)
print(f"{scenario}: {found} hosts found by both")
print(f"  quistral-cli -s /24 -t 1   wall {qw:.3f} s  cpu {qc:.3f} s")
print(f"  arp-scan -l                wall {aw:.3f} s  cpu {ac:.3f} s")
print(f"  ratio quistral-cli / arp-scan: wall {qw / aw:.2f}")
PY
    lan_teardown
}

bench "20 answering peers" 20 0
bench "every address answers" 1 1
