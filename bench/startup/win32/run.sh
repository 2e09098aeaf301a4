#!/usr/bin/env bash
# Start-up benchmark of the Windows programs under Wine, run by hand: time from CreateProcess to
# the visible dialog of quistral.exe, nembrin.exe and a bare Win32 dialog built the same way,
# in the build's own Wine prefix with its null display driver.
# Usage: bench/startup/win32/run.sh <windows build dir> [rounds, default 15]
set -euo pipefail

build=${1:?usage: $0 <windows build dir> [rounds]}
rounds=${2:-15}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/startup/win32"
for f in "$build/bin/quistral.exe" "$build/bin/nembrin.exe" "$bench/startup_floor_dialog.exe" \
         "$bench/startup_start_watch.exe"; do
  [ -f "$f" ] || { echo "not built: $f" >&2; exit 1; }
done
"$here/../../../scripts/wine-run" "$build/wine-prefix" "$bench/startup_start_watch.exe" "$rounds" \
  "Floor=$bench/startup_floor_dialog.exe" \
  "Quistral=$build/bin/quistral.exe" \
  "Nembrin=$build/bin/nembrin.exe"
