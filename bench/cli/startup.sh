#!/usr/bin/env bash
# One host's start-up against a C program that only returns and against C making the same calls
# (route get, neighbour get, and the reverse lookup unless -n), with 10 and 100 000 neighbours;
# each ratio is paired, the two programs of a pair running in the same round. With a second build,
# its quistral-cli runs beside (--no-vendor, with and without -n), paired with this build's.
# Usage: startup.sh <build dir> [rounds] [build dir to compare]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-2001}
other=${3:+$(realpath "$3")/bin/quistral-cli}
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

# Each image dropped from the page cache and read back, so that all are cached alike: how a file
# was written (by the linker, by cp) decides the size of its cached pages, which moves a start-up
# by several per cent.
for image in "$floor" "$calls" "$quistral" ${other:+"$other"}; do
    dd if="$image" iflag=nocache count=0 status=none
    cat "$image" > /dev/null
done

# Per table size, in this order (the pairs below count on it): the floor, C with and without the
# reverse lookup, quistral-cli in its five ways, ip, and the other build's two.
args=()
pairs=()
base=0
for ns in "$small" "$large"; do
    size=$([ "$ns" = "$small" ] && echo 10 || echo 100k)
    args+=("floor ($size)" "$ns" "$floor" ::
           "C: route get, neighbour get, reverse lookup ($size)" "$ns" "$calls" 198.18.0.5 ::
           "C: route get, neighbour get ($size)" "$ns" "$calls" -n 198.18.0.5 ::
           "quistral-cli --no-vendor 198.18.0.5 ($size)" "$ns" "$quistral" --no-vendor 198.18.0.5 ::
           "quistral-cli 198.18.0.5, registered ($size)" "$ns" "$quistral" --vendor-cache "$cache" 198.18.0.5 ::
           "quistral-cli 198.18.0.6, unregistered ($size)" "$ns" "$quistral" --vendor-cache "$cache" 198.18.0.6 ::
           "quistral-cli -n --no-vendor 198.18.0.5 ($size)" "$ns" "$quistral" -n --no-vendor 198.18.0.5 ::
           "quistral-cli -n 198.18.0.5, registered ($size)" "$ns" "$quistral" -n --vendor-cache "$cache" 198.18.0.5 ::
           "ip neigh get 198.18.0.5 dev qb0 ($size)" "$ns" "$ip" neigh get 198.18.0.5 dev qb0 ::)
    own=(4/1 5/1 6/1 2/1 4/2 7/3 5/2 6/2 8/3 5/4)
    if [ -n "$other" ]; then
        args+=("other build: quistral-cli --no-vendor ($size)" "$ns" "$other" --no-vendor 198.18.0.5 ::
               "other build: quistral-cli -n --no-vendor ($size)" "$ns" "$other" -n --no-vendor 198.18.0.5 ::)
        own+=(10/2 11/3 4/10 7/11)
    fi
    # Against the floor (targets: --no-vendor 1.35, a vendor 1.4), against the C making the same
    # calls (target 1.10, the same calls with and without -n), and the vendor's price.
    for pair in "${own[@]}"; do
        pairs+=(--pair "$((${pair%/*} + base))/$((${pair#*/} + base))")
    done
    base=$((base + ${other:+2} + 9))
done
"$timer" "${pairs[@]}" "$rounds" "${args[@]}"
