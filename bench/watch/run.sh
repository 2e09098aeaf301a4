#!/usr/bin/env bash
# The watch's receive path against ip monitor neigh on the same notifications, in a namespace of
# our own: 10 000 stations, numbered, as ip -batch replaces of permanent entries, paced at RATE a
# second for SECONDS, then one unpaced burst of them all. For each reader: the events lost (of the
# stations numbered, those it never told), resyncs, CPU seconds and peak resident memory. The
# readers run side by side on the same traffic; each scenario runs ROUNDS times, the readers
# started in a fresh random order each time.
# Usage (as root): [BURST=N] bench/watch/run.sh QUISTRAL_CLI [ROUNDS] [STATIONS] [RATE] [SECONDS] [BASELINE_QUISTRAL_CLI]
# BASELINE_QUISTRAL_CLI: another build (the one before a change) run beside on the same traffic.
set -euo pipefail

quistral=$(realpath "$1")
rounds=${2:-3}
stations=${3:-10000}
rate=${4:-10000}
seconds=${5:-10}
baseline=${6:-}
burst=${BURST:-$stations}  # the unpaced burst's size
[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes a network namespace" >&2; exit 2; }

ns=qnwatch-$$
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$ns"
ip -n "$ns" link add wa0 type veth peer name wb0
ip -n "$ns" addr add 10.0.0.1/8 dev wa0
ip -n "$ns" link set wa0 up
ip -n "$ns" link set wb0 up

# Station n: 10.(n/65536+1).(n/256%256).(n%256) at 02:00:00:xx:xx:xx; round r gives each a MAC of its own.
batch() {  # FIRST COUNT ROUND
    awk -v first="$1" -v count="$2" -v round="$3" 'BEGIN {
        for (n = first; n < first + count; n++)
            printf "neigh replace 10.%d.%d.%d lladdr 02:%02x:00:%02x:%02x:%02x dev wa0 nud permanent\n",
                   int(n / 65536) + 1, int(n / 256) % 256, n % 256, round, int(n / 65536), int(n / 256) % 256, n % 256
    }'
}

start_reader() {  # NAME -> pid in $work/NAME.pid
    case $1 in
        quistral) ip netns exec "$ns" "$quistral" -w --no-db -n --no-vendor -j > "$work/quistral.out" & ;;
        baseline) ip netns exec "$ns" "$baseline" -w --no-db -n --no-vendor -j > "$work/baseline.out" & ;;
        ip-monitor) ip netns exec "$ns" ip monitor neigh > "$work/ip-monitor.out" & ;;
    esac
    echo $! > "$work/$1.pid"
    pids+=($!)
}

# The watch execs its own program: the process that reads is the one whose pid it was given.
usage() {  # PID -> "cpu-seconds peak-kib"
    local pid=$1 ticks
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    echo "$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }') $(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")"
}

readers=(quistral ip-monitor)
[ -n "$baseline" ] && readers+=(baseline)

scenario() {  # NAME PACED(0/1) ROUND
    ip -n "$ns" neigh flush dev wa0 nud permanent 2>/dev/null || true
    for r in $(printf '%s\n' "${readers[@]}" | shuf); do start_reader "$r"; done
    sleep 1
    if [ "$2" -eq 1 ]; then
        local per=$((rate / 10)) n=0 total=$((rate * seconds))
        local t0; t0=$(date +%s.%N)
        while [ $n -lt "$total" ]; do
            # Each pass over the stations gives them new MACs, so that every replace is a change.
            batch $((n % stations)) "$per" $(($3 * 16 + n / stations)) | ip -n "$ns" -batch -
            n=$((n + per))
            # Tenths of a second from the start, so that the pace does not drift.
            local due; due=$(awk -v t0="$t0" -v k=$((n / per)) 'BEGIN { printf "%.3f", t0 + k / 10 }')
            local now; now=$(date +%s.%N)
            awk -v d="$due" -v n="$now" 'BEGIN { exit !(d > n) }' && sleep "$(awk -v d="$due" -v n="$now" 'BEGIN { printf "%.3f", d - n }')"
        done
    else
        batch 0 "$burst" $(($3 * 16)) | ip -n "$ns" -batch -
    fi
    sleep 2
    for r in "${readers[@]}"; do
        local pid; pid=$(cat "$work/$r.pid")
        local use; use=$(usage "$pid")
        kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
        local told resyncs
        case $r in
            ip-monitor) told=$(grep -c "lladdr 02:" "$work/$r.out" || true); resyncs=0 ;;
            *) told=$(grep -c '"lladdr":"02:' "$work/$r.out" || true)
               resyncs=$(grep -c '"event":"resync"' "$work/$r.out" || true) ;;
        esac
        local expected=$burst
        [ "$2" -eq 1 ] && expected=$((rate * seconds))
        echo "$1 $r $((expected > told ? expected - told : 0)) $resyncs $use" >> "$work/results"
    done
    pids=()
}

: > "$work/results"
for round in $(seq 1 "$rounds"); do
    # A fresh MAC for every station each round: every replace is a change the readers tell.
    scenario paced 1 $((round * 2 - 1))
    scenario burst 0 $((round * 2))
done
python3 - "$work/results" "$rate" "$seconds" "$stations" "$burst" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rate, seconds, stations = sys.argv[2:5]
print(f"{stations} stations; paced: {rate}/s for {seconds} s; burst: {sys.argv[5]} at once")
for scenario in ("paced", "burst"):
    got = {}
    for s, reader, lost, resyncs, cpu, rss in rows:
        if s == scenario:
            got.setdefault(reader, []).append((int(lost), int(resyncs), float(cpu), int(rss)))
    print(f"{scenario}:")
    for reader, runs in got.items():
        lost = [r[0] for r in runs]; res = [r[1] for r in runs]
        cpu = statistics.median(r[2] for r in runs); rss = max(r[3] for r in runs)
        print(f"  {reader:11} lost {lost}  resyncs {res}  cpu median {cpu:.3f} s  peak rss {rss} KiB")
    if "ip-monitor" in got:
        base = statistics.median(r[2] for r in got["ip-monitor"])
        for reader in got:
            if reader != "ip-monitor" and base > 0:
                print(f"  cpu ratio {reader} / ip monitor: {statistics.median(r[2] for r in got[reader]) / base:.2f}")
PY
