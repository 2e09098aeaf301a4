#!/usr/bin/env bash
# Start-up benchmark, run by hand: time from exec to the first map of the dialog and peak memory
# (maximum resident set) of quistral, nembrin and a bare Qt dialog of the same controls.
# Usage: bench/startup/run.sh <build dir> [runs, default 15]
# Needs Xvfb and xdotool; as root the programs run in a namespace with three veth links, so that
# nembrin lists a known set of adapters.
set -euo pipefail

build=${1:?usage: $0 <build dir> [runs]}
runs=${2:-15}
build=$(cd "$build" && pwd)
watch="$build/bench/startup/startup_map_watch"
floor="$build/bench/startup/startup_floor_dialog"
for f in "$build/bin/quistral" "$build/bin/nembrin" "$watch" "$floor"; do
  [ -x "$f" ] || { echo "not built: $f" >&2; exit 1; }
done

work=$(mktemp -d -t qn-bench-startup.XXXXXX)
xvfb_pid=
netns=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "$netns" ]; then
    ip netns del "$netns" 2>/dev/null || true
    ip netns del "$netns-peer" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

display=
for n in $(seq 150 400); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  kill "$xvfb_pid" 2>/dev/null || true; xvfb_pid=
done
[ -n "$display" ] || { echo "cannot start Xvfb" >&2; exit 1; }
export DISPLAY=$display
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

prefix=()
if [ "$(id -u)" -eq 0 ] && ip netns add "qn-bench-$$" 2>/dev/null; then
  netns="qn-bench-$$"
  ip netns add "$netns-peer"
  ip -n "$netns" link set lo up
  for k in 0 1 2; do
    ip -n "$netns" link add name "nic$k" address "02:4e:00:0a:00:0$k" type veth \
      peer name "peer$k" address "02:99:00:00:00:0$k" netns "$netns-peer"
    ip -n "$netns" link set "nic$k" up
  done
  prefix=(ip netns exec "$netns")
  echo "programs run in namespace $netns with three veth links"
else
  echo "not root: programs run in this machine's own namespace"
fi

# name|caption of its dialog|command
subjects=(
  "quistral|Quistral|$build/bin/quistral"
  "floor-lookup|Floor Quistral|$floor lookup"
  "nembrin|Nembrin|$build/bin/nembrin"
  "floor-list|Floor Nembrin|$floor list"
)

one_run() {  # name caption command... -> appends "ms kb status" to $work/<name>
  local name=$1 caption=$2; shift 2
  local mem="$work/$name.mem"
  local out
  out=$("$watch" "$caption" "${prefix[@]}" env QT_QPA_PLATFORM=xcb /usr/bin/time -f %M -o "$mem" "$@")
  read -r _ ms status <<<"$out"
  echo "$ms $(tail -n1 "$mem") $status" >>"$work/$name"
}

# One warm-up round fills the page cache and the font cache; it is not counted.
for s in "${subjects[@]}"; do
  IFS='|' read -r name caption cmd <<<"$s"
  # shellcheck disable=SC2086
  one_run "warmup-$name" "$caption" $cmd
done
for _ in $(seq "$runs"); do
  for s in "${subjects[@]}"; do
    IFS='|' read -r name caption cmd <<<"$s"
    # shellcheck disable=SC2086
    one_run "$name" "$caption" $cmd
  done
done

median() {  # column file
  awk -v c="$1" '{print $c}' "$2" | sort -n | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.2f\n", (v[NR/2]+v[NR/2+1])/2}'
}

printf "%-14s %10s %10s %10s %12s %8s\n" program "median ms" "min ms" "max ms" "median KB" "status"
declare -A ms kb
for s in "${subjects[@]}"; do
  IFS='|' read -r name _ _ <<<"$s"
  f="$work/$name"
  ms[$name]=$(median 1 "$f")
  kb[$name]=$(median 2 "$f")
  lo=$(awk '{print $1}' "$f" | sort -n | head -n1)
  hi=$(awk '{print $1}' "$f" | sort -n | tail -n1)
  bad=$(awk '$3 != 0' "$f" | wc -l)
  printf "%-14s %10s %10s %10s %12s %8s\n" "$name" "${ms[$name]}" "$lo" "$hi" "${kb[$name]}" \
    "$([ "$bad" -eq 0 ] && echo ok || echo "$bad bad")"
done
echo "runs per program: $runs"
for pair in "quistral floor-lookup" "nembrin floor-list"; do
  read -r p f <<<"$pair"
  awk -v p="$p" -v t="${ms[$p]}" -v tf="${ms[$f]}" -v m="${kb[$p]}" -v mf="${kb[$f]}" 'BEGIN {
    rt = t / tf; rm = m / mf
    printf "%-9s time %.2fx floor (%s)   peak memory %.2fx floor (%s)   target <= 1.30x\n", p, rt,
      (rt <= 1.3 ? "met" : "MISSED"), rm, (rm <= 1.3 ? "met" : "MISSED") }'
done
