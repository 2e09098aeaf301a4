#!/usr/bin/env bash
# quistral-cli -R reading a router's 10 000-entry table from Debian's snmpd (in a namespace of its
# own, serving that namespace's kernel tables on its loopback) against the same columns read by one
# snmpbulkwalk each, one after the other, with the same repetitions (50); paired, side by side.
# Usage: agents.sh <build dir> [rounds] [entries]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-31}
entries=${3:-10000}
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
port=1161
community=qn-bench

ns="qn-bench-agents-$$"
bench_room_for $((entries + 1000))
bench_namespace "$ns"
bench_fill "$ns" "$entries"

state=$(mktemp -d)
bench_files+=("$state")
printf 'agentAddress udp:127.0.0.1:%s\nrocommunity %s 127.0.0.1\n' "$port" "$community" > "$state/snmpd.conf"
# Started once the table is made: snmpd caches it.
MIBS='' MIBDIRS='' SNMP_PERSISTENT_DIR="$state" ip netns exec "$ns" \
    snmpd -f -Lf /dev/null -C -c "$state/snmpd.conf" -I -smux -p "$state/snmpd.pid" &
snmpd_pid=$!
stop_snmpd() {
    kill "$snmpd_pid" 2>/dev/null || true
    wait "$snmpd_pid" 2>/dev/null || true
    bench_cleanup
}
trap stop_snmpd EXIT
for _ in $(seq 100); do
    ip netns exec "$ns" snmpget -v2c -c "$community" -m "" "127.0.0.1:$port" 1.3.6.1.2.1.1.3.0 >/dev/null 2>&1 && break
    sleep 0.1
done

# The eight columns quistral-cli walks: ipNetToPhysicalTable's address, type and state,
# ipNetToMediaTable's address and type, ifName, ifDescr, ifAlias.
columns="1.3.6.1.2.1.4.35.1.4 1.3.6.1.2.1.4.35.1.6 1.3.6.1.2.1.4.35.1.7 1.3.6.1.2.1.4.22.1.2"
columns+=" 1.3.6.1.2.1.4.22.1.4 1.3.6.1.2.1.31.1.1.1.1 1.3.6.1.2.1.2.2.1.2 1.3.6.1.2.1.31.1.1.1.18"
walks="for c in $columns; do MIBDIRS= snmpbulkwalk -v2c -c $community -Cr50 -On -m '' 127.0.0.1:$port \$c || exit 1; done"
echo "entries: $(ip -n "$ns" -4 neigh show | wc -l);" \
     "rows read by quistral-cli: $(ip netns exec "$ns" "$quistral" --no-vendor -j -t 120 -R "127.0.0.1:$port" --community "$community" | grep -o '"dst"' | wc -l)"

"$timer" --pair 1/2 "$rounds" \
    "quistral-cli -R ($entries)" "$ns" "$quistral" --no-vendor -t 120 -R "127.0.0.1:$port" --community "$community" :: \
    "snmpbulkwalk per column ($entries)" "$ns" /bin/sh -c "$walks"
