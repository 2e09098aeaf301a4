#!/usr/bin/env bash
# The watch listening on the wire beside arpwatch and tcpdump, on the same frames: a peer namespace
# on a veth pair sends numbered gratuitous ARP (garp_gen.c, compiled here) at RATE a second for
# SECONDS, each pass over the STATIONS with new MACs, so that the first pass gives `new` events and
# every later one `changed`. All three readers listen on our end at the same time, started in a
# fresh random order each round. For each: the stations of those numbered that it never told
# (lost), the events it told, CPU seconds and peak resident memory, and our CPU and memory as
# ratios to arpwatch's. The watch's peak memory is checked against a bound at each size.
# Usage (as root): bench/watch/wire.sh QUISTRAL_CLI [ROUNDS] [RATE] [SECONDS] [STATIONS ...]
set -euo pipefail

quistral=$(realpath "$1")
rounds=${2:-3}
rate=${3:-10000}
seconds=${4:-10}
shift $(($# < 4 ? $# : 4))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000)
# The watch's memory bound: a floor for the program and its rings, and a cost per station kept,
# a station being a (MAC, address) pair: every frame sent here makes a new one.
bound_base_kib=${BOUND_BASE_KIB:-8192}
bound_per_pair_bytes=${BOUND_PER_PAIR_BYTES:-384}
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 2; }
command -v arpwatch >/dev/null || { echo "needs arpwatch (scripts/setup installs it)" >&2; exit 2; }
command -v tcpdump >/dev/null || { echo "needs tcpdump (scripts/setup installs it)" >&2; exit 2; }

ns=qnwire-$$
peer=qnwirep-$$
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
    ip netns del "$peer" 2>/dev/null || true
    rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cc -O2 -o "$work/garp_gen" "$(dirname "$(realpath "$0")")/garp_gen.c"

ip netns add "$ns"
ip netns add "$peer"
# arpwatch looks up each station's name before it reports it: a resolver on our namespace's own
# loopback, where nothing listens, fails each lookup at once (ip netns exec mounts this file).
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" > "/etc/netns/$ns/resolv.conf"
ip -n "$ns" link add wa0 type veth peer name wb0 netns "$peer"
ip -n "$ns" addr add 10.0.0.1/8 dev wa0
ip -n "$ns" link set lo up
ip -n "$ns" link set wa0 up
ip -n "$peer" link set wb0 up

start_reader() {  # NAME -> pid in $work/NAME.pid
    case $1 in
        quistral) ip netns exec "$ns" "$quistral" -w --no-db -j -n --no-vendor > "$work/quistral.out" 2> "$work/quistral.err" & ;;
        arpwatch) : > "$work/arp.dat"
                  ip netns exec "$ns" arpwatch -d -N -p -i wa0 -f "$work/arp.dat" > "$work/arpwatch.out" 2>&1 & ;;
        tcpdump) ip netns exec "$ns" tcpdump -n -p -i wa0 arp > "$work/tcpdump.out" 2> "$work/tcpdump.err" & ;;
    esac
    echo $! > "$work/$1.pid"
    pids+=($!)
}

# ip netns exec and the watch exec their programs: the process that reads keeps the pid.
usage() {  # PID -> "cpu-seconds peak-kib"
    local pid=$1 ticks
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    echo "$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }') $(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
}

# Stations told: the numbered addresses (10.1.0.0/16 and up) each reader names.
told() {  # NAME -> "stations events"
    local f=$work/$1.out
    case $1 in
        quistral) echo "$(grep '"source":"wire"' "$f" | grep -o '"dst":"10\.[1-9][0-9]*\.[0-9.]*"' | sort -u | wc -l) $(grep '"source":"wire"' "$f" | grep -c '"dst":"10\.[1-9]' || true)" ;;
        arpwatch) echo "$(grep -o 'ip address: 10\.[1-9][0-9]*\.[0-9.]*' "$f" | sort -u | wc -l) $(grep -c 'ip address: 10\.[1-9]' "$f" || true)" ;;
        tcpdump) echo "$(grep -o 'tell 10\.[1-9][0-9]*\.[0-9.]*' "$f" | sort -u | wc -l) $(grep -c 'tell 10\.[1-9]' "$f" || true)" ;;
    esac
}

readers=(quistral arpwatch tcpdump)
: > "$work/results"
for round in $(seq 1 "$rounds"); do
    for stations in $(printf '%s\n' "${sizes[@]}" | shuf); do
        order=$(printf '%s\n' "${readers[@]}" | shuf | tr '\n' ' ')
        for r in $order; do start_reader "$r"; done
        sleep 2
        read -r sent took achieved < <(ip netns exec "$peer" "$work/garp_gen" wb0 "$stations" "$rate" "$seconds")
        sleep 3
        for r in "${readers[@]}"; do
            pid=$(cat "$work/$r.pid")
            use=$(usage "$pid")
            kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
            read -r seen events < <(told "$r")
            echo "$stations $round $r $((stations - seen)) $events $use $sent $took $achieved ${order// /,}" >> "$work/results"
        done
        pids=()
    done
done
python3 - "$work/results" "$rate" "$seconds" "$bound_base_kib" "$bound_per_pair_bytes" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rate, seconds, base_kib, per_pair = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
print(f"gratuitous ARP at {rate}/s for {seconds} s, each pass over the stations with new MACs")
failed = False
for size in sorted({int(r[0]) for r in rows}):
    mine = [r for r in rows if int(r[0]) == size]
    rates = sorted(float(r[9]) for r in mine if r[2] == "quistral")
    sent = sorted(int(r[7]) for r in mine if r[2] == "quistral")
    print(f"{size} stations: frames sent per round {sent}, rate reached {min(rates):.0f}..{max(rates):.0f}/s")
    print("  start orders: " + "  ".join(r[10] for r in mine if r[2] == "quistral"))
    got = {}
    for r in mine:
        got.setdefault(r[2], []).append((int(r[3]), int(r[4]), float(r[5]), int(r[6])))
    for reader, runs in got.items():
        cpu = statistics.median(x[2] for x in runs)
        rss = max(x[3] for x in runs)
        print(f"  {reader:9} lost {[x[0] for x in runs]}  events {[x[1] for x in runs]}  "
              f"cpu median {cpu:.3f} s {[x[2] for x in runs]}  peak rss {rss} KiB")
    aw = got.get("arpwatch")
    q = got.get("quistral")
    if aw and q:
        ratios = [a[2] and b[2] / a[2] for a, b in zip(aw, q)]
        print(f"  quistral / arpwatch per round: cpu {[round(x, 2) for x in ratios]}, "
              f"peak rss {[round(b[3] / a[3], 2) for a, b in zip(aw, q)]}")
    rss = max(x[3] for x in q)
    pairs = max(int(r[7]) for r in mine if r[2] == "quistral")  # every frame a new (MAC, address)
    bound = base_kib + pairs * per_pair // 1024
    ok = rss <= bound
    failed |= not ok
    print(f"  {'PASS' if ok else 'FAIL'}: watch peak rss {rss} KiB for {pairs} (MAC, address) pairs, "
          f"bound {bound} KiB ({base_kib} KiB + {per_pair} B a pair)")
sys.exit(1 if failed else 0)
PY
