#!/usr/bin/env bash
# Two builds of quistral-cli side by side: one host (a registered vendor, an unregistered one) and
# the whole IPv4 table (text, JSON) at 10, 1 000 and 100 000 entries, each line as interleaved
# pairs (the two builds in a random order within each pair) and the median ratio of new to old
# with its 95 % interval.
# Usage: builds.sh <old build dir> <new build dir> [pairs] [entries ...]   (as root, with the
# benchmarks built in the new one)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
old="$(realpath "$1")/bin/quistral-cli"
new="$(realpath "$2")/bin/quistral-cli"
timer="$(realpath "$2")/bench/cli/qn_bench_cli_spawn_time"
pairs=${3:-201}
shift $(($# >= 3 ? 3 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 1000 100000)
. "$here/common.sh"

mid_oui=$(awk -F, 'FNR > 1 && length($2) == 6 && $2 ~ /^[0-9A-F]+$/ { o[n++] = tolower($2) } END { print o[int(n / 2)] }' \
    /usr/share/ieee-data/oui.csv)
mid_mac="${mid_oui:0:2}:${mid_oui:2:2}:${mid_oui:4:2}:00:00:05"

# Each build's vendor index made by that build (their formats may differ), as the package makes
# the system's.
old_cache=$(mktemp -d)
new_cache=$(mktemp -d)
bench_files+=("$old_cache" "$new_cache")
"$old" --rebuild-vendor-index --vendor-cache "$old_cache"
"$new" --rebuild-vendor-index --vendor-cache "$new_cache"

largest=0
for n in "${sizes[@]}"; do [ "$n" -gt "$largest" ] && largest=$n; done
bench_room_for $((largest + 1000))
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
for n in "${sizes[@]}"; do
    ns="qn-bench-cli-b$n-$$"
    bench_namespace "$ns"
    ip -n "$ns" neigh add 198.18.0.5 lladdr "$mid_mac" dev qb0 nud permanent
    ip -n "$ns" neigh add 198.18.0.6 lladdr 00:00:5e:00:53:06 dev qb0 nud permanent
    bench_fill "$ns" "$n"
    # The same vendor for every row (other fields may change between builds).
    if ! cmp -s <(ip netns exec "$ns" "$old" --vendor-cache "$old_cache" -4 -j | grep -o '"vendor":"[^"]*"') \
                <(ip netns exec "$ns" "$new" --vendor-cache "$new_cache" -4 -j | grep -o '"vendor":"[^"]*"'); then
        echo "$old and $new disagree on the vendors" >&2
        exit 1
    fi
    echo "$n entries: $(ip -n "$ns" -4 neigh show | wc -l) in the table"
    while IFS='|' read -r label args; do
        read -ra words <<< "$args"
        "$timer" --pair 2/1 "$pairs" "old: $label" "$ns" "$old" --vendor-cache "$old_cache" "${words[@]}" :: \
            "new: $label" "$ns" "$new" --vendor-cache "$new_cache" "${words[@]}" | sed "s|^new: \(.*\) / old: .*: wall|$n entries: \1, new / old: wall|"
    done <<'LINES'
one host, registered vendor|198.18.0.5
one host, unregistered|198.18.0.6
whole table, text|-4
whole table, JSON|-4 -j
LINES
    ip netns del "$ns"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
