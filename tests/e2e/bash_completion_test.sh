#!/usr/bin/env bash
# The bash completion of base names, sourced as bash-completion sources it,
# asked for the words of a few cases in a fresh folder; then every base name
# that it offers is converted by the tool, which must take it (status 0).
#
#   bash_completion_test.sh COMPLETION_FILE TOOL LISTING
set -u
completion=$(realpath "$1")
tool=$(realpath "$2")
listing=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# shellcheck disable=SC1090
source "$completion"

# 75 and 76 bytes: the longest base name the tool takes, and one more.
longest=$(printf 'a%.0s' {1..75})
tooLong=b$(printf 'a%.0s' {1..75})
for name in run17 run18 "my run" $'tab\tbed' "$longest" "$tooLong" sub/inner; do
  mkdir -p "$(dirname "$name")"
  cp "$listing" "$name.O"
done
touch x.o notes.txt sub/.O
mkdir "my dir" data.O empty

failures=0
# expect WORD [POSITION] -- CANDIDATE...: the sorted words offered for WORD.
expect() {
  local word=$1 position=$2
  shift 3
  COMP_CWORD=$position
  COMP_WORDS=(converter "$word")
  _converter converter "$word" converter
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    printf 'for "%s" at word %s offered:\n%s\nwanted:\n%s\n' "$word" "$position" "$got" "$want"
    failures=$((failures + 1))
  fi
}

# Every base name and directory: not x.o (small letters), not notes.txt,
# not the names with a blank or a tab, not the base of 76 bytes.
expect "" 1 -- run17 run18 "$longest" data.O/ empty/ sub/
expect run 1 -- run17 run18
expect run17 1 -- run17
# Inside a directory; its .O alone has no base name there.
expect sub/ 1 -- sub/inner
expect x 1 --
expect my 1 --
expect nothing 1 --
# The tool ignores every word after the first.
expect run 2 --

complete -p converter converter-check >/dev/null ||
  { echo "converter and converter-check have no completion"; failures=$((failures + 1)); }

COMP_CWORD=1
_converter converter "" converter
for base in "${COMPREPLY[@]}"; do
  case $base in */) continue ;; esac
  "$tool" "$base" >/dev/null
  status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$base.CSV" ]; then
    echo "the tool ended with status $status on the offered base name $base"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
