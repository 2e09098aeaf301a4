#!/usr/bin/env bash
# The unprivileged sweep of a /21 against the bound the kernel's neighbour table sets it, with
# root arp-scan beside it for the hosts, in namespaces of our own: a LAN bridge with 20 answering
# peers spread over 10.91.0.0/21. Before each sweep the table's room is read as it is (gc_thresh2
# less the sweep's margin of 64, less the entries the table holds, table-wide, as ip -s ntable has
# them; no setting of the machine is changed). When the room holds every address, the bound is the
# time to send them all at the sweep's pace plus the time the kernel asks for the last one
# (mcast_probes x retrans of the link) before it gives up: no sweep that waits for the kernel's
# word on each address can end sooner.
# Usage (as root): bench/scan/sweep_room.sh QUISTRAL_CLI [rounds]
set -euo pipefail

quistral=$(realpath "$1")
rounds=${2:-7}
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 2; }
command -v arp-scan >/dev/null || { echo "arp-scan is missing (scripts/setup installs it)" >&2; exit 2; }

# The sweep's pace and margin (cli/quistral/subnet_scan.h).
interval_ms=1
margin=64
tag=qnroom-$$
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

ours=$tag-ours
ns_add "$tag-lan"
ip -n "$tag-lan" link add br0 type bridge
ip -n "$tag-lan" link set br0 up
ns_add "$ours"
ip -n "$ours" link add sa0 type veth peer name port0 netns "$tag-lan"
ip -n "$ours" addr add 10.91.0.1/21 dev sa0
ip -n "$ours" link set sa0 up
ip -n "$tag-lan" link set port0 master br0 up
for i in $(seq 1 20); do
    ns_add "$tag-p$i"
    ip -n "$tag-p$i" link add eth0 type veth peer name "port$i" netns "$tag-lan"
    ip -n "$tag-p$i" addr add "10.91.$((i % 8)).$((i * 37 % 250 + 2))/21" dev eth0
    ip -n "$tag-p$i" link set eth0 up
    ip -n "$tag-lan" link set "port$i" master br0 up
done
sleep 1

# The link's resolution: how long the kernel asks for an address before it fails it.
read -r retrans probes < <(ip -n "$ours" ntable show name arp_cache dev sa0 |
    awk '{ for (i = 1; i < NF; i++) { if ($i == "retrans") r = $(i + 1); if ($i == "mcast_probes") m = $(i + 1) } }
         END { print r, m }')
asked=$((2046 - 1))

# room: gc_thresh2 - margin - entries, table-wide, read as it is now.
room() {
    ip -s ntable show name arp_cache | awk -v margin="$margin" '
        $1 == "thresh1" { t2 = $4 }
        $1 == "config" { for (i = 1; i < NF; i++) if ($i == "entries") e = $(i + 1) }
        END { print t2, e, t2 - margin - e }'
}

now_ns() { date +%s%N; }

# run_one NAME: one timed run after a flushed table; prints its seconds, leaves its hosts in $work/NAME.hosts.
run_one() {
    ip -n "$ours" neigh flush dev sa0
    local out="$work/$1.out" start end
    case $1 in
        quistral)
            read -r t2 entries left < <(room)
            echo "$t2 $entries $left" >> "$work/room"
            start=$(now_ns)
            ip netns exec "$ours" setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
                "$quistral" -n --no-vendor -4 -j -s 10.91.0.0/21 > "$out" || true
            end=$(now_ns)
            python3 -c 'import json,sys; [print(h["dst"], h["lladdr"]) for h in json.load(open(sys.argv[1]))]' \
                "$out" | sort > "$work/$1.hosts" ;;
        arp-scan)
            start=$(now_ns)
            ip netns exec "$ours" arp-scan -I sa0 -l -q -x > "$out"
            end=$(now_ns)
            awk 'NF >= 2 { print $1, $2 }' "$out" | sort -u > "$work/$1.hosts" ;;
    esac
    echo "$(( (end - start) / 1000 ))" >> "$work/$1.times"
}

: > "$work/quistral.times"
: > "$work/arp-scan.times"
: > "$work/room"
same=0
for r in $(seq 1 "$rounds"); do
    for reader in $(printf 'quistral\narp-scan\n' | shuf); do
        run_one "$reader"
    done
    if cmp -s "$work/quistral.hosts" "$work/arp-scan.hosts"; then
        same=$((same + 1))
    else
        echo "round $r: quistral-cli and arp-scan found different hosts:" >&2
        diff "$work/quistral.hosts" "$work/arp-scan.hosts" >&2 || true
    fi
done

python3 - "$work" "$rounds" "$same" "$asked" "$interval_ms" "$retrans" "$probes" "$(wc -l < "$work/arp-scan.hosts")" <<'PY'
import statistics, sys
work, rounds, same, asked, interval, retrans, probes, hosts = sys.argv[1:]
rounds, same, asked, interval, retrans, probes, hosts = map(int, (rounds, same, asked, interval, retrans, probes, hosts))
ours = [int(l) / 1e6 for l in open(f"{work}/quistral.times")]
arp = [int(l) / 1e6 for l in open(f"{work}/arp-scan.times")]
rooms = [tuple(map(int, l.split())) for l in open(f"{work}/room")]
resolve = probes * retrans / 1000
print(f"table: gc_thresh2 {rooms[0][0]}, entries before each sweep {min(r[1] for r in rooms)}..{max(r[1] for r in rooms)}, "
      f"room {min(r[2] for r in rooms)}..{max(r[2] for r in rooms)} (gc_thresh2 - 64 - entries)")
print(f"link: the kernel fails an address after {probes} x {retrans} ms = {resolve:.1f} s; "
      f"{asked} addresses asked, one each {interval} ms")
ratios = []
for (t2, entries, room), t in zip(rooms, ours):
    if room < asked:
        continue
    bound = (asked - 1) * interval / 1000 + resolve
    ratios.append(t / bound)
if ratios:
    bound = (asked - 1) * interval / 1000 + resolve
    print(f"bound the room allows a /21 (every address fits): {bound:.3f} s")
else:
    print(f"the room is below the {asked} addresses: the sweep waits for the kernel's collection, no bound")
print(f"quistral-cli -s /21 as nobody: median {statistics.median(ours):.3f} s "
      f"(min {min(ours):.3f}, max {max(ours):.3f}), {rounds} runs")
print(f"arp-scan -l as root:           median {statistics.median(arp):.3f} s "
      f"(min {min(arp):.3f}, max {max(arp):.3f})")
if ratios:
    print(f"ratio sweep / bound: median {statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f}); "
          f"target <= 1.1")
print(f"same hosts as arp-scan ({hosts}) in {same} of {rounds} rounds")
PY
