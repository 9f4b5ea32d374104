#!/usr/bin/env bash
# man_include.sh CLI OUT: the help2man include file for tomeloft-cli, with the
# name line and a COMMANDS section holding every subcommand's own help, so the
# man page says as much as the program does.
set -euo pipefail
cli=$1 out=$2

subcommands() {  # the names under "Subcommands:" in a help text
  awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }'
}
roff() {  # plain text kept as it is: no line may start a request
  sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

{
  printf '[NAME]\ntomeloft-cli \\- 墨舟阁命令行工具\n\n[COMMANDS]\n'
  for cmd in $("$cli" --help | subcommands); do
    for sub in "" $("$cli" "$cmd" --help | subcommands); do
      printf '.SS "tomeloft-cli %s"\n.nf\n' "$cmd${sub:+ $sub}"
      "$cli" "$cmd" ${sub:+"$sub"} --help | roff
      printf '.fi\n'
    done
  done
} >"$out.tmp"
mv "$out.tmp" "$out"
