#!/usr/bin/env bash
# Configures the project in scratch build trees: without tests it needs neither GoogleTest nor Qt Test
# and defines no test target; benchmarks come only when asked for; a plain configure with the other
# generator and the default prefix installs as the presets and the Debian packages do.
# Usage: build_options_test.sh <cmake> <ctest> <generator> <source dir>
set -euo pipefail

cmake=$1 ctest=$2 generator=$3 source=$4
codemodel=$(dirname "$0")/codemodel.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# configure <dir> <options...>: configures quietly, with CMake's file API asked for the targets and
# install rules, which read the same under every generator; the log stays in the scratch folder.
configure() {
  local dir=$1; shift
  python3 "$codemodel" query "$work/$dir"
  "$cmake" -S "$source" -B "$work/$dir" -G "$generator" "$@" >"$work/$dir.log" 2>&1
}
targets() { python3 "$codemodel" targets "$work/$1"; }

# Made unfindable, the test frameworks and X11 (only the start-up benchmark links it) cannot be used.
without_test_tools=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
                    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON)

if configure no-tests -DBUILD_TESTING=OFF "${without_test_tools[@]}"; then
  list=$(targets no-tests)
  for product in quistral nembrin quistral-cli nembrin-cli iphlpapi; do
    grep -qx "$product" <<<"$list" || fail "no target $product without tests"
  done
  for unwanted in ui_dialog_test net_module_loader_test qn_test_ui qn_bench_neigh_dump; do
    grep -qx "$unwanted" <<<"$list" && fail "target $unwanted defined without tests or benchmarks"
  done
  # Every product source compiles under the strict warning set.
  python3 - "$work/no-tests/compile_commands.json" "$source" <<'PY' || fail "product sources without the strict warnings"
import json, os, sys
entries, source = json.load(open(sys.argv[1])), os.path.realpath(sys.argv[2])
lax = [e["file"] for e in entries
       if not all(w in e["command"].split() for w in ("-Wall", "-Wextra", "-Wshadow", "-Wconversion"))]
for f in lax:
    print("lax:", os.path.relpath(f, source))
sys.exit(1 if lax or not entries else 0)
PY
  registered=$("$ctest" --test-dir "$work/no-tests" -N 2>/dev/null | sed -n 's/^Total Tests: //p')
  [ "${registered:-0}" -eq 0 ] || fail "$registered tests registered with BUILD_TESTING=OFF"
else
  cat "$work/no-tests.log"
  fail "configuring with BUILD_TESTING=OFF needs a test framework or X11"
fi

# With tests on, the same unfindable frameworks must stop the configuration: the check above means something.
if configure tests-without-tools "${without_test_tools[@]}"; then
  fail "configured with tests although GoogleTest and Qt Test could not be found"
fi

if configure benchmarks -DBUILD_TESTING=OFF -DQN_BUILD_BENCHMARKS=ON; then
  list=$(targets benchmarks)
  for bench in qn_bench_neigh_dump qn_bench_link_dump startup_floor_dialog startup_map_watch; do
    grep -qx "$bench" <<<"$list" || fail "no target $bench with QN_BUILD_BENCHMARKS=ON"
  done
else
  cat "$work/benchmarks.log"
  fail "configuring with QN_BUILD_BENCHMARKS=ON failed"
fi

# Plain, as anyone configures: the other generator, the default prefix.
if [ "$generator" = Ninja ]; then other="Unix Makefiles"; else other=Ninja; fi
if generator=$other configure plain; then
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  python3 "$codemodel" layout "$work/plain" "$multiarch" || fail "a plain $other configure installs elsewhere"
else
  cat "$work/plain.log"
  fail "a plain configure with $other failed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "build options: tests and benchmarks switch on and off; a plain $other configure installs as the presets do"
