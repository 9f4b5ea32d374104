#!/usr/bin/env bash
# Download throughput on loopback: `tomeloft-cli book update` of a
# 2,000-chapter book from the dev server, one chapter at a time and three at
# once, against curl fetching the same chapter addresses one after another in
# one process (connections reused). Both hit the same server, so the ratios
# show what parsing and storing cost on top of the transfers: wall rate, and
# client CPU (user + system) per chapter.
# Usage: bench/download_bench.sh [BUILD_DIR] [CHAPTERS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
chapters=${2:-2000}
source bench/download_bench_common.sh
start_devserver --books 1 --chapters "$chapters"
toc=$(site_toc 127.0.0.2)  # the UTF-8 site: one page per chapter, no images

TIMEFORMAT='%R %U %S'
# update_book THREADS: wall, user and system seconds of one full update.
update_book() {
  local home id
  home=$(fresh_home)
  id=$(add_book "$home" "$toc")
  { time "$app/tomeloft-cli" book update --threads "$1" --home "$home" "$id" >/dev/null 2>&1; } 2>"$work/time.txt"
  "$app/tomeloft-cli" book chapters --home "$home" "$id" >"$work/chapters.tsv"
  stored=$(awk -F'\t' '$6 > 0' "$work/chapters.tsv" | wc -l)
  [ "$stored" -eq "$chapters" ] || { echo "download_bench: only $stored of $chapters chapters stored" >&2; exit 1; }
  cat "$work/time.txt"
}
read -r one_wall one_user one_sys < <(update_book 1)
read -r three_wall three_user three_sys < <(update_book 3)

{
  echo "url = \"$toc\""
  echo "output = /dev/null"
  cut -f5 "$work/chapters.tsv" | while read -r u; do
    echo "url = \"$u\""
    echo "output = /dev/null"
  done
} >"$work/curl.cfg"
# --compressed: the program accepts compressed pages, so the server does the
# same work for both.
{ time curl -s --compressed -K "$work/curl.cfg"; } 2>"$work/time.txt"
read -r curl_wall curl_user curl_sys <"$work/time.txt"

awk -v n="$chapters" -v w1="$one_wall" -v c1="$(awk "BEGIN{print $one_user + $one_sys}")" \
    -v w3="$three_wall" -v c3="$(awk "BEGIN{print $three_user + $three_sys}")" \
    -v wc="$curl_wall" -v cc="$(awk "BEGIN{print $curl_user + $curl_sys}")" 'BEGIN {
  printf "tomeloft-cli --threads 1: %.2f s (%.0f chapters/s), CPU %.2f s\n", w1, n / w1, c1
  printf "tomeloft-cli --threads 3: %.2f s (%.0f chapters/s), CPU %.2f s\n", w3, n / w3, c3
  printf "curl, same addresses:     %.2f s (%.0f chapters/s), CPU %.2f s\n", wc, n / wc, cc
  printf "wall rate / curl:   threads 1 %.2fx, threads 3 %.2fx (goal: at least 1.0x at 1)\n", wc / w1, wc / w3
  printf "CPU per chapter / curl: threads 1 %.2fx, threads 3 %.2fx (goal: at most 1.5x)\n", c1 / cc, c3 / cc
}'
