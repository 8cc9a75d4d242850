# The README's convert_all.cmd, saved with CR LF line ends as a Windows
# editor saves it, run by cmd under wine against the Windows build: the good
# listings are converted, each other one is named with its reason, and the
# batch file ends with errorlevel 1. The arguments after the three of every
# recipe test are the command that runs a Windows program.
#
# wine's cmd expands a %NAME% that a for variable's value holds, as Windows'
# cmd does not: no name here holds a %.
source "$(dirname "$0")/recipe_support.sh"
[ "$#" -gt 0 ] || fail "no command to run a Windows program"
export WINEDEBUG=-all

mkdir listings
for name in good my "it's&(x)!^,;=" "$long_name" "my run"; do
  cp "$examples/sweep.O" "listings/$name.O"
done
tr -d '\r' <"$examples/sweep.O" >listings/lf.O
cp "$tool" listings/converter.exe
readme_recipe cmd | sed 's/$/\r/' >listings/convert_all.cmd
(cd listings && "$@" cmd /c convert_all.cmd) >output.txt 2>errors.txt </dev/null
status=$?

tr -d '\r' <errors.txt >messages.txt
[ "$status" -eq 1 ] || fail "convert_all.cmd ended with errorlevel $status, not 1: $(cat messages.txt)"
[ -s output.txt ] && fail "convert_all.cmd printed on standard output: $(cat output.txt)"
expect_lines messages.txt "lf.O: status 3: no data section: do its lines end with LF alone?
my run.O: not converted: a blank in its name
$long_name.O: status 1: refused: the listing or the table cannot be opened, or the name is too long
listings not converted: 3"
for name in good my "it's&(x)!^,;="; do
  expect_same "listings/$name.CSV" "$examples/sweep.CSV"
done
[ -e "listings/my run.CSV" ] && fail "a table for 'my run.O'"
exit 0
