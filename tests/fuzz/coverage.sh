#!/bin/sh
# Reports line and branch coverage of the netlink and command-line sources over the corpus that a fuzz-coverage build's tests replayed.
set -eu
build=${1:?usage: coverage.sh BUILD_DIR [llvm-cov report options...]}
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
profiles=$(find "$build/profiles" -name '*.profraw' 2>/dev/null)
if [ -z "$profiles" ]; then
    echo "no profiles under $build/profiles: run the fuzz-coverage tests first" >&2
    exit 1
fi
# shellcheck disable=SC2086
llvm-profdata-14 merge -sparse $profiles -o "$build/fuzz.profdata"
objects=""
for harness in "$build"/bin/*_fuzzer; do
    if [ -z "$objects" ]; then objects="$harness"; else objects="$objects -object $harness"; fi
done
# shellcheck disable=SC2086
llvm-cov-14 report -instr-profile="$build/fuzz.profdata" $objects "$@" "$source_dir/platform" "$source_dir/cli"
