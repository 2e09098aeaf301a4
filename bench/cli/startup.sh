#!/usr/bin/env bash
# One host's start-up against a C program that only returns, with 1 000 and 100 000 neighbours.
# Usage: startup.sh <build dir> [rounds]     (as root, with the benchmarks built)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
rounds=${2:-2001}
. "$here/common.sh"

quistral="$build/bin/quistral-cli"
floor="$build/bench/cli/qn_bench_cli_floor"
timer="$build/bench/cli/qn_bench_cli_spawn_time"
ip=$(command -v ip)

# The host asked about: a MAC whose MA-L assignment stands in the middle of oui.csv (a vendor
# found after half the file), and one that no registry holds (every file read to its end).
mid_oui=$(awk -F, 'FNR > 1 && length($2) == 6 && $2 ~ /^[0-9A-F]+$/ { o[n++] = tolower($2) } END { print o[int(n / 2)] }' \
    /usr/share/ieee-data/oui.csv)
mid_mac="${mid_oui:0:2}:${mid_oui:2:2}:${mid_oui:4:2}:00:00:05"

small="qn-bench-cli-s-$$"
large="qn-bench-cli-l-$$"
bench_room_for 101000
for ns in "$small" "$large"; do
    bench_namespace "$ns"
    ip -n "$ns" neigh add 198.18.0.5 lladdr "$mid_mac" dev qb0 nud permanent
    ip -n "$ns" neigh add 198.18.0.6 lladdr 00:00:5e:00:53:06 dev qb0 nud permanent
done
bench_fill "$small" 1000
bench_fill "$large" 100000
echo "entries: $(ip -n "$small" -4 neigh show | wc -l) and $(ip -n "$large" -4 neigh show | wc -l);" \
     "vendor of $mid_mac: $("$quistral" --version >/dev/null; ip netns exec "$small" "$quistral" 198.18.0.5 | awk '{ $1=$2=$3=$4=$5=""; print }' | sed 's/^ *//')"

args=()
for ns in "$small" "$large"; do
    size=$([ "$ns" = "$small" ] && echo 1k || echo 100k)
    args+=("floor ($size)" "$ns" "$floor" ::
           "quistral-cli --no-vendor 198.18.0.5 ($size)" "$ns" "$quistral" --no-vendor 198.18.0.5 ::
           "quistral-cli 198.18.0.5, mid-file vendor ($size)" "$ns" "$quistral" 198.18.0.5 ::
           "quistral-cli 198.18.0.6, unregistered ($size)" "$ns" "$quistral" 198.18.0.6 ::
           "ip neigh get 198.18.0.5 dev qb0 ($size)" "$ns" "$ip" neigh get 198.18.0.5 dev qb0 ::)
done
"$timer" "$rounds" "${args[@]}" | awk '
    { print }
    /^floor \(1k\)/ { f1 = $(NF - 4) }
    /^floor \(100k\)/ { f2 = $(NF - 4) }
    /--no-vendor.*\(1k\)/ { n1 = $(NF - 4) }
    /--no-vendor.*\(100k\)/ { n2 = $(NF - 4) }
    END {
        printf "\none host, --no-vendor: %.2f x the floor with 1k entries, %.2f x with 100k (target 1.5)\n", n1 / f1, n2 / f2
        printf "flatness, 100k against 1k (each against its floor): %+.1f %% (target within 10 %%)\n", ((n2 / f2) / (n1 / f1) - 1) * 100
    }'
