# Shared by the tests of the README's recipes, each a bash script that
# sources this file with the README, the tool and the example directory as
# its first three arguments:
#
#   bash TEST.sh README.md TOOL EXAMPLES_DIR [MORE...]
#
# A recipe is the fenced code block right after the line
# "<!-- recipe: NAME -->" of the README, run as written there.
set -uo pipefail

readme=$(realpath "$1")
tool=$(realpath "$2")
examples=$(realpath "$3")
shift 3

# The status that makes CTest count a test as skipped.
skip_status=77

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*" >&2
  exit "$skip_status"
}

# readme_recipe NAME: prints the code block that follows the marker of NAME,
# without its fences; fails when the marker or the block is missing.
readme_recipe() {
  awk -v marker="<!-- recipe: $1 -->" '
    state == 0 && $0 == marker { state = 1; next }
    state == 1 { if ($0 ~ /^```/) { state = 2; next } exit }
    state == 2 { if ($0 ~ /^```/) { state = 3; exit } print }
    END { exit state == 3 ? 0 : 1 }' "$readme" || fail "no recipe '$1' in $readme"
}

# A fresh directory for the test, removed at its end; the test runs in it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "cannot enter $work"

# bin/ goes first on PATH: `converter` there runs the tool under test and
# notes each base name it is given, one line each, in converter.log. Given
# the base name in CONVERTER_BREAK_AT, it ends as a break ends the tool.
make_tool_on_path() {
  mkdir -p "$work/bin"
  cat >"$work/bin/converter" <<WRAPPER
#!/bin/sh
printf '%s\n' "\$*" >>"$work/converter.log"
[ "\$*" = "\${CONVERTER_BREAK_AT-}" ] && exit 255
exec "$tool" "\$@"
WRAPPER
  chmod +x "$work/bin/converter"
  : >"$work/converter.log"
  PATH=$work/bin:$PATH
}

# install_convert_listing: the README's convert-listing script in bin/.
install_convert_listing() {
  readme_recipe convert-listing >"$work/bin/convert-listing"
  chmod +x "$work/bin/convert-listing"
}

# The long name: 76 bytes without its .O, one more than the tool takes.
long_name=$(printf 'n%.0s' $(seq 76))

# make_listings DIR: the listings of the batch tests in DIR: good ones
# (the example) under ordinary names and under names with the characters
# that shells and make treat specially, one whose lines end with LF alone
# (status 3), names with a blank or a tab, and a name one byte too long.
make_listings() {
  local dir=$1
  mkdir -p "$dir"
  local name
  for name in good my "quote'\$x;&(1)" .hidden "$long_name"; do
    cp "$examples/sweep.O" "$dir/$name.O"
  done
  cp "$examples/sweep.O" "$dir/my run.O"
  cp "$examples/sweep.O" "$dir/tab"$'\t'"name.O"
  tr -d '\r' <"$examples/sweep.O" >"$dir/lf.O"
}

# The base names of make_listings that the tool takes, and what
# convert-listing says of the other listings.
taken_names=(good my "quote'\$x;&(1)" .hidden)
convert_listing_messages="lf.O: status 3: no data section: do its lines end with LF alone?
my run.O: not converted: a blank or a control character in its name
tab	name.O: not converted: a blank or a control character in its name
$long_name.O: not converted: the name without .O is longer than 75 bytes"

# expect_converted NAME...: the tool was given each NAME and lf once, and
# nothing else (converter.log), and the table of each NAME in listings/ is
# the example's.
expect_converted() {
  expect_lines "$work/converter.log" "$(printf '%s\n' "$@" lf)"
  local name
  for name; do
    expect_same "$work/listings/$name.CSV" "$examples/sweep.CSV"
  done
}

# expect_same FILE EXPECTED: the two files hold the same bytes.
expect_same() {
  cmp -s "$1" "$2" || fail "$1 differs from $2"
}

# expect_lines ACTUAL EXPECTED: the lines of the file ACTUAL, sorted, are
# the text EXPECTED (one line each, sorted the same way).
expect_lines() {
  local actual expected
  actual=$(LC_ALL=C sort "$1")
  expected=$(printf '%s\n' "$2" | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "$1 holds
$actual
where it should hold
$expected"
}
