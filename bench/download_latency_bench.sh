#!/usr/bin/env bash
# Download of a book from a distant site: the dev server waits LATENCY ms
# before every answer. Wall time of `tomeloft-cli book update` with 1, 3 and
# 6 chapters at once, against the lower bound chapters x latency / threads,
# and curl fetching the same addresses as many at once (connections reused):
# what the server adds to every page on top of the wait (its compression on
# the same cores, for one) is in both, and the client's own share is the
# difference between the two ratios.
# Usage: bench/download_latency_bench.sh [BUILD_DIR] [CHAPTERS] [LATENCY_MS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
chapters=${2:-300}
latency=${3:-100}
source bench/download_bench_common.sh
start_devserver --books 1 --chapters "$chapters" --latency "$latency"
toc=$(site_toc 127.0.0.2)  # the UTF-8 site: one page per chapter, no images

for threads in 1 3 6; do
  home=$(fresh_home)
  id=$(add_book "$home" "$toc")
  start=$(date +%s.%N)
  "$app/tomeloft-cli" book update --threads "$threads" --home "$home" "$id" >/dev/null 2>&1
  end=$(date +%s.%N)
  stored=$("$app/tomeloft-cli" book chapters --home "$home" "$id" | awk -F'\t' '$6 > 0' | wc -l)
  if [ ! -s "$work/curl.cfg" ]; then
    "$app/tomeloft-cli" book chapters --home "$home" "$id" | cut -f5 | while read -r u; do
      echo "url = \"$u\""
      echo "output = /dev/null"
    done >"$work/curl.cfg"
  fi
  curl_start=$(date +%s.%N)
  curl -s --compressed --parallel --parallel-max "$threads" -K "$work/curl.cfg" 2>/dev/null
  curl_end=$(date +%s.%N)
  awk -v t="$threads" -v n="$chapters" -v l="$latency" -v s="$stored" -v a="$start" -v b="$end" \
      -v ca="$curl_start" -v cb="$curl_end" 'BEGIN {
    bound = n * l / 1000 / t
    printf "threads %d: %.2f s for %d of %d chapters; bound %.2f s; %.2fx the bound (goal at 3 and 6: at most 1.3x); curl %.2fx\n",
      t, b - a, s, n, bound, (b - a) / bound, (cb - ca) / bound
  }'
done
