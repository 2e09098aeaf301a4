#!/usr/bin/env bash
# nembrin-cli --json against `ip -j addr show` in a namespace of 200 links with addresses.
# Usage: links.sh <build dir> [links] [rounds]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
links=${2:-200}
rounds=${3:-201}
. "$here/common.sh"

nembrin="$build/bin/nembrin-cli"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
ip=$(command -v ip)

ns="qn-bench-cli-n-$$"
ip netns add "$ns"
bench_namespaces+=("$ns")
batch=$(mktemp)
bench_files+=("$batch")
awk -v n="$((links / 2))" 'BEGIN {
    for (i = 0; i < n; i++) {
        printf "link add e%d type veth peer name f%d\n", i, i
        printf "link set e%d up\nlink set f%d up\n", i, i
        printf "addr add 10.%d.%d.1/24 dev e%d\n", int(i / 256), i % 256, i
        printf "addr add fd00:%x::1/64 dev e%d nodad\n", i, i
    }
}' > "$batch"
ip -n "$ns" -batch "$batch"
echo "links: $(ip -n "$ns" -o link show | wc -l) (the loopback among them)"

"$timer" "$rounds" \
    "ip -j addr show" "$ns" "$ip" -j addr show :: \
    "nembrin-cli --json" "$ns" "$nembrin" --json | awk '
    { print }
    $1 == "ip" { i = $(NF - 7) }
    $1 == "nembrin-cli" { n = $(NF - 7) }
    END { printf "\nnembrin-cli --json is %.2f x ip -j addr show (target at most 0.8)\n", n / i }'
