# Shared by the download benchmarks: a dev server in the background, fresh
# program folders and books. Expects $build; sets $app, $layout and $work.
app=$build/app
layout=$build/tools/layout/tomeloft-layout
for p in "$app/tomeloft-cli" "$app/tomeloft-devserver" "$layout"; do
  [ -x "$p" ] || { echo "download bench: $p is missing; build first" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "download bench: curl is missing" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_devserver OPTIONS...: the dev server's book lines go to $work/books,
# the arrival of every request it gets to $work/requests.log.
start_devserver() {
  mkdir -p "$work/state"
  mkfifo "$work/server.out"
  "$app/tomeloft-devserver" --root "$work/state" --port 0 --request-log "$work/requests.log" "$@" \
    >"$work/server.out" &
  server_pid=$!
  exec 3<"$work/server.out"
  : >"$work/books"
  local a b c
  while IFS=$'\t' read -r -u 3 a b c; do
    printf '%s\t%s\t%s\n' "$a" "$b" "$c" >>"$work/books"
    # The three sites' books come in a row; the last site is on 127.0.0.3.
    case "$c" in http://127.0.0.3:*) break ;; esac
  done
  # Keep draining the server's output so it never blocks on a full pipe.
  cat <&3 >/dev/null &
}

# site_toc ADDRESS: the table of contents of the first book on that address.
site_toc() {
  awk -F'\t' -v a="http://$1:" 'index($3, a) == 1 { print $3; exit }' "$work/books"
}

# fresh_home: a new program folder with the dev server's rule pack.
fresh_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  rmdir "$home"
  "$layout" data/skeleton "$home"
  cp "$work/state/service/bookset.dat" "$home/db/bookset.dat"
  echo "$home"
}

# add_book HOME TOC: the new book's id.
add_book() {
  "$app/tomeloft-cli" book add --home "$1" --name bench --author bench --url "$2" --category bench
}

# chapter_span: seconds from the first to the last chapter page request in
# $work/requests.log, as the server saw them arrive (each run empties the log
# before it starts). Each of those gaps is one whole round trip: the client's
# work on a page and its next request, and the server's answer. Starting the
# program, the table of contents and what comes after the last page are
# outside it.
chapter_span() {
  awk -F'\t' 'index($3, "/chapter_") { if (!n++) first = $1; last = $1 }
               END { printf "%.6f\n", (n > 1 ? (last - first) / 1e6 : 0) }' "$work/requests.log"
}
