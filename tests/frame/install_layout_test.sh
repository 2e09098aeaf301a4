#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks that a desktop finds both programs there.
set -euo pipefail

build=$1 bindir=$2 libdir=$3 datadir=$4 project=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix log=$work/install.log

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$log" 2>&1; then
  cat "$log"
  echo "FAIL: cmake --install failed"; exit 1
fi

# Width and height from a PNG's header chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }

for program in quistral nembrin; do
  [ -x "$prefix/$bindir/$program" ] || fail "$program not installed in $bindir"
  entry="$prefix/$datadir/applications/$program.desktop"
  if [ ! -f "$entry" ]; then fail "no desktop entry for $program"; continue; fi
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "$program.desktop does not validate"
  else
    fail "desktop-file-validate missing (scripts/setup installs desktop-file-utils)"
  fi
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/$bindir/$exec_name" ] || fail "$program.desktop runs '$exec_name', which is not installed"
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  for size in 16 32 48 64 128 256; do
    icon="$prefix/$datadir/icons/hicolor/${size}x${size}/apps/$icon_name.png"
    if [ ! -f "$icon" ]; then fail "no ${size}x${size} icon '$icon_name'"; continue; fi
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] || fail "$icon_name ${size}x${size} icon is $got"
  done
  [ -f "$prefix/$datadir/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "no scalable icon '$icon_name'"
  metainfo=$(grep -l "<launchable type=\"desktop-id\">$program.desktop</launchable>" \
             "$prefix/$datadir/metainfo/"*.metainfo.xml 2>/dev/null || true)
  [ -n "$metainfo" ] || fail "no AppStream metainfo launches $program.desktop"
done

# Every installed program has its manual page.
for program in "$prefix/$bindir"/*; do
  name=$(basename "$program")
  [ -f "$prefix/$datadir/man/man1/$name.1.gz" ] || fail "no manual page for $name"
done

module="$prefix/$libdir/$project/iphlpapi.so"
[ -f "$module" ] || fail "IP Helper module not installed at ${module#"$prefix"/}"
# The programs' pages name the module of this install, not of the prefix the build was configured with.
for program in quistral nembrin; do
  page="$prefix/$datadir/man/man1/$program.1.gz"
  if ! { [ -f "$page" ] && gzip -dc "$page" | sed 's/\\&//g' | grep -qF "$module"; }; then
    fail "$program.1 does not name $module"
  fi
done

# Only the programs' own files: no headers or static libraries of the seams.
[ ! -e "$prefix/include" ] || fail "headers installed under include/"
stray=$(find "$prefix" -name '*.a' -o -name '*.h' | sed "s|^$prefix/||")
[ -z "$stray" ] || fail "build-only files installed: $stray"

echo "installed:"; (cd "$prefix" && find . -type f | sort)
[ "$failures" -eq 0 ] || exit 1
