#!/usr/bin/env bash
# quistral-cli -R reading 20 agents with small tables at once, each answering after a delay of its
# own (snmpsim's delay variation on one value, 100 ms for the first agent up to 290 ms for the
# last), against -R of the slowest agent alone; paired, side by side, in random order each round.
# Each agent is an snmpsimd of its own, as snmpsimd waits out a delay before its next request.
# Usage: many_agents.sh <build dir> [rounds] [agents]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-31}
agents=${3:-20}
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
first_port=1161

ns="qn-bench-many-$$"
ip netns add "$ns"
bench_namespaces+=("$ns")
ip -n "$ns" link set lo up

state=$(mktemp -d)
bench_files+=("$state")
chmod 755 "$state"
pids=()
stop_agents() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    bench_cleanup
}
trap stop_agents EXIT

# One recording per agent: 10 entries of ipNetToMediaTable and the interface's name; the first
# entry's MAC answered after the agent's delay.
for ((a = 0; a < agents; a++)); do
    dir="$state/agent$a"
    mkdir -p "$dir/data" "$dir/cache"
    chown nobody:nogroup "$dir/cache"
    wait_ms=$((100 + a * 190 / (agents > 1 ? agents - 1 : 1)))
    {
        echo "1.3.6.1.2.1.1.3.0|67|100"
        echo "1.3.6.1.2.1.31.1.1.1.1.2|4|eth0"
        for i in $(seq 1 10); do echo "1.3.6.1.2.1.4.22.1.1.2.192.0.2.$i|2|2"; done
        for i in $(seq 1 10); do
            mac=$(printf '00005e0053%02x' "$i")
            if [ "$i" = 1 ]; then
                echo "1.3.6.1.2.1.4.22.1.2.2.192.0.2.$i|4:delay|hexvalue=$mac,wait=$wait_ms"
            else
                echo "1.3.6.1.2.1.4.22.1.2.2.192.0.2.$i|4x|$mac"
            fi
        done
        for i in $(seq 1 10); do echo "1.3.6.1.2.1.4.22.1.4.2.192.0.2.$i|2|3"; done
    } > "$dir/data/public.snmprec"
    chmod -R a+rX "$dir/data"
    ip netns exec "$ns" snmpsimd --v2c-arch --data-dir="$dir/data" --cache-dir="$dir/cache" \
        --agent-udpv4-endpoint=127.0.0.1:$((first_port + a)) --process-user=nobody --process-group=nogroup \
        --logging-method=null >/dev/null 2>&1 &
    pids+=($!)
done
for ((a = 0; a < agents; a++)); do
    for _ in $(seq 200); do
        ip netns exec "$ns" snmpget -v2c -c public -m "" -t 0.2 -r 0 "127.0.0.1:$((first_port + a))" \
            1.3.6.1.2.1.1.3.0 >/dev/null 2>&1 && break
        sleep 0.1
    done
done

all=()
for ((a = 0; a < agents; a++)); do all+=(-R "127.0.0.1:$((first_port + a))"); done
slowest="127.0.0.1:$((first_port + agents - 1))"
export SNMPCONFPATH="$state/no-conf" SNMP_PERSISTENT_DIR=/dev/null
echo "rows from $agents agents: $(ip netns exec "$ns" "$quistral" --no-vendor -j --community public "${all[@]}" | grep -o '"dst"' | wc -l);" \
     "from the slowest alone: $(ip netns exec "$ns" "$quistral" --no-vendor -j --community public -R "$slowest" | grep -o '"dst"' | wc -l)"

"$timer" --pair 1/2 "$rounds" \
    "$agents agents at once" "$ns" "$quistral" --no-vendor --community public "${all[@]}" :: \
    "the slowest alone" "$ns" "$quistral" --no-vendor --community public -R "$slowest"
