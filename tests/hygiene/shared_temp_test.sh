#!/usr/bin/env bash
# Runs tests that write files with a shared temporary folder of our own, where links are planted at
# the names such tests used to write (and next to the program, where one wrote). Every file a test
# writes must go into a folder it made for itself: no planted link may be followed, and the shared
# folder must hold only what was planted once the tests end.
# Usage: shared_temp_test.sh <remote_lookup_dlg_test> <about_dlg_test> <adapter_list_dlg_test>
#                            <net_system_resolver_netns_test>
set -euo pipefail

remote_lookup_dlg=$1 about_dlg=$2 adapter_list_dlg=$3 resolver_netns=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shared=$work/shared bin=$work/bin
mkdir "$shared" "$bin" "$work/targets"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# plant <link>: a link to a target file of its own, which must keep its content.
planted=()
plant() {
  local target
  target=$work/targets/$(basename "$1")
  echo "untouched" >"$target"
  ln -s "$target" "$1"
  planted+=("$1")
}

plant "$shared/quistral_after_find.png"
plant "$shared/About_Quistral.png"
plant "$shared/About_Nembrin.png"
plant "$bin/nembrin_main_dialog.png"

# Copies, so that the folder beside the program is ours too.
for program in "$remote_lookup_dlg" "$about_dlg" "$adapter_list_dlg"; do
  cp "$program" "$bin/"
done

run() {
  local name=$1; shift
  local status=0
  env -u QN_SCREENSHOT_DIR TMPDIR="$shared" QT_QPA_PLATFORM=offscreen "$@" >"$work/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    cat "$work/$name.log"
    fail "$name exited with status $status"
  fi
}
run remote_lookup_dlg "$bin/$(basename "$remote_lookup_dlg")"
run about_dlg "$bin/$(basename "$about_dlg")"
run adapter_list_dlg "$bin/$(basename "$adapter_list_dlg")"
# The resolver test (root only) once named a file after its process: plant it, then become that process.
# The script's variables are the inner shell's.
# shellcheck disable=SC2016
run resolver_netns sh -c 'target=$1/targets/huge; echo untouched >"$target"; ln -s "$target" "$2/qn-resolver-huge-$$"; exec "$3"' \
  sh "$work" "$shared" "$resolver_netns"
planted+=("$shared/$(cd "$shared" && ls -d qn-resolver-huge-* 2>/dev/null || echo none)")

for target in "$work"/targets/*; do
  echo "untouched" | cmp -s - "$target" || fail "a test wrote through a planted link onto $(basename "$target")"
done
for link in "${planted[@]}"; do
  [ -L "$link" ] || [ "$(basename "$link")" = none ] || fail "a test replaced the planted link $(basename "$link")"
done
# Qt's own fallback for XDG_RUNTIME_DIR is per user, made 0700 and refused when another user owns it.
left=$(cd "$shared" && find . -mindepth 1 -maxdepth 1 ! -type l ! -name "runtime-$(id -un)" -printf '%f\n')
[ -z "$left" ] || fail "left in the shared temporary folder: $left"

[ "$failures" -eq 0 ] || exit 1
echo "shared temporary folder: no planted link followed, nothing left behind"
