#!/usr/bin/env bash
# Every shell script of the project passes shellcheck: those under scripts/, .ci/ and packaging/
# (by their first line) and the tests' and benchmarks' own *.sh.
set -euo pipefail
source_dir=$1

if ! command -v shellcheck >/dev/null; then
  echo "FAIL: shellcheck is not installed (scripts/setup installs it)" >&2
  exit 1
fi

scripts=()
while IFS= read -r -d '' file; do
  if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da|)sh( |$)'; then
    scripts+=("$file")
  fi
done < <(find "$source_dir/scripts" "$source_dir/.ci" "$source_dir/packaging" -type f -print0)
while IFS= read -r -d '' file; do
  scripts+=("$file")
done < <(find "$source_dir/tests" "$source_dir/bench" -type f -name '*.sh' -print0)

if [ ${#scripts[@]} -lt 10 ]; then
  echo "FAIL: found only ${#scripts[@]} shell scripts: ${scripts[*]}" >&2
  exit 1
fi
shellcheck --external-sources --source-path=SCRIPTDIR "${scripts[@]}"
echo "PASS: ${#scripts[@]} shell scripts are shellcheck clean"
