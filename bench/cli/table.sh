#!/usr/bin/env bash
# The whole IPv4 neighbour table with vendor names, text and JSON, against `ip -4 neigh show` and
# `ip -4 -j neigh show`, all with their output to /dev/null.
# Usage: table.sh <build dir> [entries] [rounds]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
entries=${2:-100000}
rounds=${3:-21}
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
ip=$(command -v ip)

ns="qn-bench-cli-t-$$"
bench_room_for "$entries"
bench_namespace "$ns"
bench_fill "$ns" "$entries"
named=$(ip netns exec "$ns" "$quistral" -4 -j | grep -o '"vendor":' | wc -l)
echo "entries: $(ip -n "$ns" -4 neigh show | wc -l), of which quistral-cli names the vendor of $named"

"$timer" "$rounds" \
    "ip -4 neigh show" "$ns" "$ip" -4 neigh show :: \
    "quistral-cli -4" "$ns" "$quistral" -4 :: \
    "ip -4 -j neigh show" "$ns" "$ip" -4 -j neigh show :: \
    "quistral-cli -4 -j" "$ns" "$quistral" -4 -j | awk '
    { print }
    $1 == "ip" && $3 == "neigh" { it = $(NF - 4) }
    $1 == "ip" && $3 == "-j" { ij = $(NF - 4) }
    $1 == "quistral-cli" && NF == 7 { qt = $(NF - 4) }
    $1 == "quistral-cli" && $3 == "-j" { qj = $(NF - 4) }
    END {
        printf "\ntext: quistral-cli -4 is %.2f x ip -4 neigh show (target at most 0.5)\n", qt / it
        printf "JSON: quistral-cli -4 -j is %.2f x ip -4 -j neigh show (target at most 0.5)\n", qj / ij
    }'
