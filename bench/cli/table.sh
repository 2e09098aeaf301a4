#!/usr/bin/env bash
# The whole IPv4 neighbour table with vendor names, text and JSON, against the bare C dump of the
# same table and against `ip -4 [-j] neigh show`, at 10, 1 000 and 100 000 entries, with the
# output to /dev/null and to a pipe; peak memory beside.
# Usage: table.sh <build dir> [rounds] [entries ...]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-21}
shift $(($# >= 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 1000 100000)
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
dump="$build/bench/cli/qn_bench_cli_bare_dump"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
ip=$(command -v ip)

cache=$(mktemp -d)
bench_files+=("$cache")
"$quistral" --rebuild-vendor-index --vendor-cache "$cache"

largest=0
for n in "${sizes[@]}"; do [ "$n" -gt "$largest" ] && largest=$n; done
bench_room_for $((largest + 1000))
for n in "${sizes[@]}"; do
    ns="qn-bench-cli-t$n-$$"
    bench_namespace "$ns"
    bench_fill "$ns" "$n"
    named=$(ip netns exec "$ns" "$quistral" --vendor-cache "$cache" -4 -j | grep -o '"vendor":' | wc -l)
    echo "$n entries: $(ip -n "$ns" -4 neigh show | wc -l) in the table, quistral-cli names the vendor of $named"
    for sink in "" --pipe; do
        "$timer" $sink "$rounds" \
            "bare C dump" "$ns" "$dump" :: \
            "quistral-cli -4" "$ns" "$quistral" --vendor-cache "$cache" -4 :: \
            "quistral-cli -4 -j" "$ns" "$quistral" --vendor-cache "$cache" -4 -j :: \
            "quistral-cli -4, one CPU" "$ns" --one-cpu "$quistral" --vendor-cache "$cache" -4 :: \
            "quistral-cli -4 -j, one CPU" "$ns" --one-cpu "$quistral" --vendor-cache "$cache" -4 -j :: \
            "ip -4 neigh show" "$ns" "$ip" -4 neigh show :: \
            "ip -4 -j neigh show" "$ns" "$ip" -4 -j neigh show | awk -v n="$n" -v sink="${sink:-/dev/null}" '
            { print }
            $1 == "bare" { d = $(NF - 7) }
            $0 ~ /^quistral-cli -4 -j, one CPU/ { oj = $(NF - 7) }
            $0 ~ /^quistral-cli -4, one CPU/ { ot = $(NF - 7) }
            $0 ~ /^quistral-cli -4 -j / { qj = $(NF - 7); mj = $(NF - 1) }
            $0 ~ /^quistral-cli -4 / && $0 !~ /-j/ && $0 !~ /one CPU/ { qt = $(NF - 7); mt = $(NF - 1) }
            $0 ~ /^ip -4 neigh/ { it = $(NF - 7) }
            $0 ~ /^ip -4 -j/ { ij = $(NF - 7) }
            END {
                printf "%s entries to %s: text %.2f x the dump, %.2f x ip (%d KB); JSON %.2f x the dump, %.2f x ip -j (%d KB)\n",
                       n, sink, qt / d, qt / it, mt, qj / d, qj / ij, mj
                printf "bound to one CPU, so without the read-ahead thread: text %.2f x, JSON %.2f x the dump\n", ot / d, oj / d
                printf "targets: at most 1.5 x the dump, at most 1.0 x ip; at 100000 entries at most 12 MB\n\n"
            }'
    done
done
