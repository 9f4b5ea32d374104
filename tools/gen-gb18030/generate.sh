#!/usr/bin/env bash
# Regenerates src/core/text/gb18030_tables.cpp from ICU (package libicu-dev).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -O1 -o "$tmp/gen_gb18030" "$here/gen_gb18030.cpp" $(pkg-config --cflags --libs icu-uc)
"$tmp/gen_gb18030" >"$tmp/gb18030_tables.cpp"
mv "$tmp/gb18030_tables.cpp" "$root/src/core/text/gb18030_tables.cpp"
