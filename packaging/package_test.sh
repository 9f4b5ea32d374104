#!/usr/bin/env bash
# package_test.sh CPACK BUILD_DIR DEVSERVER
# Builds the .deb from the build tree, unpacks it into a scratch root and
# checks what a user gets: the file list, the computed dependencies, the menu
# entry, metainfo and man page, and the installed tomeloft-cli laying out its
# program folder on first start and adding and updating a book from the dev
# server. The installed programs link only system libraries, so they run from
# the scratch root as they are.
set -euo pipefail
cpack=$1 build=$2 devserver=$3
id=io.github.tomeloft.Tomeloft

scratch=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

(cd "$scratch" && "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/pkg/tomeloft_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single tomeloft_*.deb"
deb=${debs[0]}
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The file list: the programs where Debian expects them, the skeleton of a
# new program folder, the desktop integration, and nothing else.
for f in usr/bin/tomeloft usr/bin/tomeloft-cli usr/lib/tomeloft/update usr/lib/tomeloft/tomeloft-devserver; do
  [ -f "$root/$f" ] && [ -x "$root/$f" ] || fail "no program $f"
done
for f in share/tomeloft/skeleton/config/install.ini share/tomeloft/skeleton/db/book.dat \
  share/tomeloft/skeleton/db/bookset.dat share/tomeloft/skeleton/book/bank.html \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/man/man1/tomeloft-cli.1.gz \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png; do
  [ -s "$root/usr/$f" ] || fail "missing usr/$f"
done
[ "$(ls "$root/usr/bin" | tr '\n' ' ')" = "tomeloft tomeloft-cli " ] || fail "usr/bin holds: $(ls "$root/usr/bin")"
unexpected=$(cd "$root" && find . -type f | grep -vE '^\./usr/(bin|lib/tomeloft|share/(tomeloft/skeleton|applications|metainfo|icons/hicolor/[^/]+/apps|man/man1))/' || true)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}px icon"
done

# Dependencies computed from the libraries the programs link, and the speech
# library they load when reading aloud.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6webenginecore6 libcurl4 libsqlite3-0 libsodium23 libespeak-ng1; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log" >&2; fail "appstreamcli validate"; }
zcat "$root/usr/share/man/man1/tomeloft-cli.1.gz" | grep -q '^\.SH' || fail "the man page has no sections"

# The installed tomeloft-cli against the dev server, with a fresh data folder.
"$devserver" --root "$scratch/state" --port 0 --books 1 --chapters 12 >"$scratch/books.txt" 2>"$scratch/server.log" &
server=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$scratch/books.txt")" -ge 2 ] && break
  kill -0 "$server" 2>/dev/null || { cat "$scratch/server.log" >&2; fail "the dev server did not start"; }
  sleep 0.1
done
IFS=$'\t' read -r name author toc _ < <(sed -n 2p "$scratch/books.txt")
[ -n "$toc" ] || fail "the dev server named no book"

cli=$root/usr/bin/tomeloft-cli
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data
mkdir -p "$HOME"
folder=$XDG_DATA_HOME/tomeloft
"$cli" category add 演示书库 >/dev/null || fail "first start"
for f in config/install.ini db/book.dat db/bookset.dat book/bank.html; do
  [ -s "$folder/$f" ] || fail "first start laid out no $f"
done
[ "$(ls -A "$XDG_DATA_HOME")" = tomeloft ] || fail "left beside the program folder: $(ls -A "$XDG_DATA_HOME")"
# The demo pack is written for the demo's port; this server's pack for its own.
cp "$scratch/state/service/bookset.dat" "$folder/db/bookset.dat"

added=$("$cli" book add --name "$name" --author "$author" --url "$toc" --category 演示书库) || fail "book add"
book=$(head -n1 <<<"$added")
updated=$("$cli" book update "$book") || fail "book update"
grep -q "本次下载 12" <<<"$updated" || fail "book update fetched: $updated"
listed=$("$cli" book list)
[ "$(cut -f3,6 <<<"$listed")" = "$name"$'\t'12 ] || fail "book list: $listed"

# Updates come through the package manager, never the updater.
if "$cli" update 2>"$scratch/update.err"; then fail "update ran in an installed copy"; fi
grep -qx "tomeloft-cli: 此版本通过系统的软件包管理器更新。" "$scratch/update.err" || fail "update said: $(cat "$scratch/update.err")"

# A data folder that cannot be made: one line, non-zero.
touch "$scratch/not-a-folder"
if XDG_DATA_HOME=$scratch/not-a-folder "$cli" book list >/dev/null 2>"$scratch/bad.err"; then
  fail "started without a program folder"
fi
[ "$(wc -l <"$scratch/bad.err")" -eq 1 ] || fail "failure said: $(cat "$scratch/bad.err")"
echo "package test: $(basename "$deb") installs and works"
