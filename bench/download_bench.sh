#!/usr/bin/env bash
# Download throughput on loopback: `tomeloft-cli book update` of a
# 2,000-chapter book from the dev server, one chapter at a time and three at
# once, against curl fetching the same chapter addresses one after another in
# one process (connections reused). Both hit the same server, so the ratios
# show what parsing and storing cost on top of the transfers: wall rate, and
# client CPU (user + system) per chapter. The chapter loop's rate comes from the
# dev server's request log: the time from the first to the last chapter
# request, without what each client does once per run (start, table of
# contents, closing).
# The three runs take turns for ROUNDS rounds and each ratio is the median of
# its rounds: on a shared machine the speed drifts by tens of per cent within
# a minute, which a single back-to-back run would take for a difference.
# Usage: bench/download_bench.sh [BUILD_DIR] [CHAPTERS] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
chapters=${2:-2000}
rounds=${3:-3}
source bench/download_bench_common.sh
start_devserver --books 1 --chapters "$chapters"
toc=$(site_toc 127.0.0.2)  # the UTF-8 site: one page per chapter, no images

TIMEFORMAT='%R %U %S'
# update_book THREADS: wall, user and system seconds of one full update, and
# the span of its chapter requests.
update_book() {
  local home id
  home=$(fresh_home)
  id=$(add_book "$home" "$toc")
  : >"$work/requests.log"
  { time "$app/tomeloft-cli" book update --threads "$1" --home "$home" "$id" >/dev/null 2>&1; } 2>"$work/time.txt"
  "$app/tomeloft-cli" book chapters --home "$home" "$id" >"$work/chapters.tsv"
  stored=$(awk -F'\t' '$6 > 0' "$work/chapters.tsv" | wc -l)
  [ "$stored" -eq "$chapters" ] || { echo "download_bench: only $stored of $chapters chapters stored" >&2; exit 1; }
  rm -rf "$home"
  echo "$(cat "$work/time.txt") $(chapter_span)"
}
fetch_with_curl() {
  : >"$work/requests.log"
  { time curl -s --compressed -K "$work/curl.cfg"; } 2>"$work/time.txt"
  echo "$(cat "$work/time.txt") $(chapter_span)"
}
# one_round: a line "wall1 cpu1 wall3 cpu3 wallcurl cpucurl loop1 loopcurl".
one_round() {
  local w1 u1 s1 l1 w3 u3 s3 l3 wc uc sc lc
  read -r w1 u1 s1 l1 < <(update_book 1)
  read -r wc uc sc lc < <(fetch_with_curl)
  read -r w3 u3 s3 l3 < <(update_book 3)
  awk -v w1="$w1" -v u1="$u1" -v s1="$s1" -v w3="$w3" -v u3="$u3" -v s3="$s3" \
      -v wc="$wc" -v uc="$uc" -v sc="$sc" -v l1="$l1" -v lc="$lc" \
      'BEGIN { print w1, u1 + s1, w3, u3 + s3, wc, uc + sc, l1, lc }'
}

# The first round also writes curl's address list from the stored chapters.
read -r w1 u1 s1 l1 < <(update_book 1)
{
  echo "url = \"$toc\""
  echo "output = /dev/null"
  cut -f5 "$work/chapters.tsv" | while read -r u; do
    echo "url = \"$u\""
    echo "output = /dev/null"
  done
} >"$work/curl.cfg"
: >"$work/rounds.txt"
for ((r = 0; r < rounds; r++)); do one_round >>"$work/rounds.txt"; done

awk -v n="$chapters" '
function median(a, k,    i, j, t) {
  for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
  return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
}
{
  k++
  printf "round %d: threads 1 %.2f s, CPU %.2f s, chapter loop %.2f s; threads 3 %.2f s, CPU %.2f s; curl %.2f s, CPU %.2f s, chapter loop %.2f s\n", k, $1, $2, $7, $3, $4, $5, $6, $8
  rw1[k] = $5 / $1; rw3[k] = $5 / $3; rc1[k] = $2 / $6; rc3[k] = $4 / $6; cw[k] = n / $5; rl1[k] = $8 / $7
}
END {
  printf "curl: %.0f chapters/s (median of %d rounds)\n", median(cw, k), k
  printf "wall rate / curl:   threads 1 %.2fx, threads 3 %.2fx (goal: at least 1.0x at 1)\n", median(rw1, k), median(rw3, k)
  printf "CPU per chapter / curl: threads 1 %.2fx, threads 3 %.2fx (goal: at most 1.5x)\n", median(rc1, k), median(rc3, k)
  printf "chapter loop rate / curl, threads 1: %.2fx (first to last chapter request, as the server saw them)\n", median(rl1, k)
}' "$work/rounds.txt"
