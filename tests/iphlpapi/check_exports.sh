#!/bin/sh
# The module exports its two entry points and nothing else.
set -eu
module=$1
exported=$(nm -D --defined-only "$module" | awk '$2 ~ /^[A-Z]$/ { print $3 }' | sort | tr '\n' ' ')
if [ "$exported" != "GetAdaptersInfo GetIpNetTable " ]; then
    echo "unexpected exports of $module: $exported" >&2
    exit 1
fi
echo "exports: $exported"
