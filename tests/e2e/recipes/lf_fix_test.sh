# The README's fix for listings with LF line ends, run as written on the
# listing run12.O: a good listing (CR LF) keeps its bytes and its table, one
# with LF alone and one with CR CR LF (an earlier form of the fix) are given
# CR LF, and each then gives the example's table.
source "$(dirname "$0")/recipe_support.sh"
make_tool_on_path
readme_recipe lf-fix >fix.sh

check_fix() { # check_fix DIR: the fix in DIR, whose run12.O is the example in some form
  (cd "$1" && bash ../fix.sh) >"$1/output.txt" || fail "$1: the fix ended with status $?"
  printf 'run12.CSV\r\n' | cmp -s - "$1/output.txt" || fail "$1: printed $(cat -A "$1/output.txt")"
  expect_same "$1/run12.O" "$examples/sweep.O"
  expect_same "$1/run12.CSV" "$examples/sweep.CSV"
}

mkdir crlf lf crcrlf
cp "$examples/sweep.O" crlf/run12.O
check_fix crlf
tr -d '\r' <"$examples/sweep.O" >lf/run12.O
check_fix lf
expect_same lf/run12.O.orig <(tr -d '\r' <"$examples/sweep.O")
sed 's/\r$/\r\r/' "$examples/sweep.O" >crcrlf/run12.O
check_fix crcrlf
exit 0
