# Shared by the command-line benchmarks: namespaces of our own with one veth link, filled with
# neighbours through `ip -batch`, and the kernel's table limit raised for the run; all undone on exit.
# shellcheck shell=bash

bench_namespaces=()
bench_files=()
bench_thresh=/proc/sys/net/ipv4/neigh/default/gc_thresh3
bench_old_thresh=$(cat "$bench_thresh")

bench_cleanup() {
    for ns in "${bench_namespaces[@]}"; do
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "${bench_files[@]}"
    if [ "$(cat "$bench_thresh")" != "$bench_old_thresh" ]; then
        echo "$bench_old_thresh" > "$bench_thresh"
    fi
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# The neighbour table is shared by all namespaces: leave room for ours beside the host's.
bench_room_for() {
    local needed=$(($1 * 2))
    if [ "$(cat "$bench_thresh")" -lt "$needed" ]; then
        echo "$needed" > "$bench_thresh"
    fi
}

# bench_namespace NAME: a namespace with qb0 (198.18.0.1/15, fd00::1/64) up, its peer qb1 up too.
# The benchmarking block keeps clear of any resolver address, so that a reverse lookup fails at once
# instead of waiting for an answer on our veth.
bench_namespace() {
    ip netns add "$1"
    bench_namespaces+=("$1")
    ip -n "$1" link set lo up
    ip -n "$1" link add qb0 type veth peer name qb1
    ip -n "$1" addr add 198.18.0.1/15 dev qb0
    ip -n "$1" addr add fd00::1/64 dev qb0 nodad
    ip -n "$1" link set qb0 up
    ip -n "$1" link set qb1 up
}

# bench_fill NAME ENTRIES: permanent IPv4 neighbours (from 198.18.1.0 on) on qb0, their MACs
# taken in turn from the registry's MA-L assignments so that each has a vendor.
bench_fill() {
    local batch
    batch=$(mktemp)
    bench_files+=("$batch")
    awk -F, -v n="$2" '
        FNR > 1 && length($2) == 6 && $2 ~ /^[0-9A-F]+$/ { oui[count++] = tolower($2) }
        END {
            for (i = 0; i < n; i++) {
                j = i + 256; a = 18 + int(j / 65536); b = int(j / 256) % 256; c = j % 256
                o = oui[i % count]
                printf "neigh add 198.%d.%d.%d lladdr %s:%s:%s:%02x:%02x:%02x dev qb0 nud permanent\n",
                       a, b, c, substr(o, 1, 2), substr(o, 3, 2), substr(o, 5, 2), a, b, c
            }
        }' /usr/share/ieee-data/oui.csv > "$batch"
    ip -n "$1" -batch "$batch"
}
