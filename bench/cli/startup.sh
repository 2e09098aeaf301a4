#!/usr/bin/env bash
# One host's start-up against a C program that only returns and against a C program that makes
# the same calls (route get, neighbour get, reverse lookup), with 10 and 100 000 neighbours.
# Usage: startup.sh <build dir> [rounds]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-2001}
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
floor="$build/bench/cli/qn_bench_cli_floor"
calls="$build/bench/cli/qn_bench_cli_same_calls"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
ip=$(command -v ip)

# The host asked about: a MAC whose MA-L assignment stands in the middle of oui.csv, and one that
# no registry holds.
mid_oui=$(awk -F, 'FNR > 1 && length($2) == 6 && $2 ~ /^[0-9A-F]+$/ { o[n++] = tolower($2) } END { print o[int(n / 2)] }' \
    /usr/share/ieee-data/oui.csv)
mid_mac="${mid_oui:0:2}:${mid_oui:2:2}:${mid_oui:4:2}:00:00:05"

# The vendor index in a cache of the benchmark's own, built before the timing as the package
# builds the system's.
cache=$(mktemp -d)
bench_files+=("$cache")
"$quistral" --rebuild-vendor-index --vendor-cache "$cache"

small="qn-bench-cli-s-$$"
large="qn-bench-cli-l-$$"
bench_room_for 101000
for ns in "$small" "$large"; do
    bench_namespace "$ns"
    ip -n "$ns" neigh add 198.18.0.5 lladdr "$mid_mac" dev qb0 nud permanent
    ip -n "$ns" neigh add 198.18.0.6 lladdr 00:00:5e:00:53:06 dev qb0 nud permanent
done
bench_fill "$small" 10
bench_fill "$large" 100000
echo "entries: $(ip -n "$small" -4 neigh show | wc -l) and $(ip -n "$large" -4 neigh show | wc -l);" \
     "vendor of $mid_mac: $(ip netns exec "$small" "$quistral" --vendor-cache "$cache" 198.18.0.5 | awk '{ $1=$2=$3=$4=$5=""; print }' | sed 's/^ *//')"
echo "The reverse lookups of 198.18.0.5 and .6 fail at once (no resolver is reachable from the namespace),"
echo "so every figure here excludes DNS time."

args=()
for ns in "$small" "$large"; do
    size=$([ "$ns" = "$small" ] && echo 10 || echo 100k)
    args+=("floor ($size)" "$ns" "$floor" ::
           "C: route get, neighbour get, reverse lookup ($size)" "$ns" "$calls" 198.18.0.5 ::
           "quistral-cli --no-vendor 198.18.0.5 ($size)" "$ns" "$quistral" --no-vendor 198.18.0.5 ::
           "quistral-cli 198.18.0.5, registered ($size)" "$ns" "$quistral" --vendor-cache "$cache" 198.18.0.5 ::
           "quistral-cli 198.18.0.6, unregistered ($size)" "$ns" "$quistral" --vendor-cache "$cache" 198.18.0.6 ::
           "quistral-cli -n --no-vendor 198.18.0.5 ($size)" "$ns" "$quistral" -n --no-vendor 198.18.0.5 ::
           "quistral-cli -n 198.18.0.5, registered ($size)" "$ns" "$quistral" -n --vendor-cache "$cache" 198.18.0.5 ::
           "ip neigh get 198.18.0.5 dev qb0 ($size)" "$ns" "$ip" neigh get 198.18.0.5 dev qb0 ::)
done
"$timer" "$rounds" "${args[@]}" | awk '
    { print }
    / \((10|100k)\) / {
        match($0, /\((10|100k)\)/); size = substr($0, RSTART + 1, RLENGTH - 2)
        wall = $(NF - 7); cpu = $(NF - 3)
        if ($1 == "floor") { f[size] = wall; fc[size] = cpu }
        else if ($1 == "C:") { c[size] = wall; cc[size] = cpu }
        else if (/-n --no-vendor/) { nn[size] = wall }
        else if (/-n 198/) { nv[size] = wall }
        else if (/--no-vendor/) { n[size] = wall; nc[size] = cpu }
        else if (/registered \(/ && !/unregistered/) { v[size] = wall; vc[size] = cpu }
        else if (/unregistered/) { u[size] = wall; uc[size] = cpu }
    }
    END {
        print ""
        for (i = 1; i <= 2; ++i) {
            s = i == 1 ? "10" : "100k"
            printf "%5s entries: --no-vendor %.2f x the floor (target 1.35), %.2f x the same calls in C; CPU %.2f x the floor\n", s, n[s] / f[s], n[s] / c[s], nc[s] / fc[s]
            printf "%5s entries: registered vendor %.2f x, unregistered %.2f x the floor (target 1.4); %.2f and %.2f x the same calls in C\n", s, v[s] / f[s], u[s] / f[s], v[s] / c[s], u[s] / c[s]
            printf "%5s entries: without the reverse lookup (-n): --no-vendor %.2f x, with a vendor %.2f x the floor\n", s, nn[s] / f[s], nv[s] / f[s]
        }
    }'
