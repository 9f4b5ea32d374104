#!/usr/bin/env bash
# Download throughput: `tomeloft-cli book update` of a 2,000-chapter book from
# the dev server on loopback, against curl fetching the same chapter addresses
# one after another in one process (connections reused). Both runs hit the
# same server, so the ratio shows what parsing and storing cost on top of the
# transfers. Usage: bench/download_bench.sh [BUILD_DIR] [CHAPTERS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
chapters=${2:-2000}
app=$build/app
layout=$build/tools/layout/tomeloft-layout
for p in "$app/tomeloft-cli" "$app/tomeloft-devserver" "$layout"; do
  [ -x "$p" ] || { echo "download_bench: $p is missing; build first" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "download_bench: curl is missing" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/state"
mkfifo "$work/server.out"
"$app/tomeloft-devserver" --root "$work/state" --port 0 --books 1 --chapters "$chapters" >"$work/server.out" &
server_pid=$!
exec 3<"$work/server.out"
toc=""
while IFS=$'\t' read -r -u 3 a b c; do
  # The UTF-8 site: one page per chapter and no images, so both sides make
  # the same requests.
  case "$c" in http://127.0.0.2:*) toc=$c; break ;; esac
done
[ -n "$toc" ] || { echo "download_bench: no book from the dev server" >&2; exit 1; }
# Keep draining the server's output so it never blocks on a full pipe.
cat <&3 >/dev/null &

home=$work/home
"$layout" data/skeleton "$home"
cp "$work/state/service/bookset.dat" "$home/db/bookset.dat"
id=$("$app/tomeloft-cli" book add --home "$home" --name bench --author bench --url "$toc" --category bench)

start=$(date +%s.%N)
"$app/tomeloft-cli" book update --home "$home" "$id" >"$work/summary.txt" 2>/dev/null
end=$(date +%s.%N)
cli_s=$(awk "BEGIN{print $end - $start}")

"$app/tomeloft-cli" book chapters --home "$home" "$id" >"$work/chapters.tsv"
stored=$(awk -F'\t' '$6 > 0' "$work/chapters.tsv" | wc -l)
{
  echo "url = \"$toc\""
  echo "output = /dev/null"
  cut -f5 "$work/chapters.tsv" | while read -r u; do
    echo "url = \"$u\""
    echo "output = /dev/null"
  done
} >"$work/curl.cfg"
start=$(date +%s.%N)
# --compressed: the program accepts compressed pages, so the server does the
# same work for both.
curl -s --compressed -K "$work/curl.cfg"
end=$(date +%s.%N)
curl_s=$(awk "BEGIN{print $end - $start}")

printf 'chapters stored by tomeloft-cli: %d of %d\n' "$stored" "$chapters"
awk -v n="$chapters" -v a="$cli_s" -v b="$curl_s" 'BEGIN {
  printf "tomeloft-cli book update: %.2f s (%.0f chapters/s)\n", a, n / a
  printf "curl, same addresses:     %.2f s (%.0f chapters/s)\n", b, n / b
  printf "rate ratio tomeloft-cli / curl: %.2fx (goal: at least 0.80x)\n", b / a
}'
