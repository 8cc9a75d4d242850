# The README's xargs recipe, four runs at a time: every good listing is
# converted once, each other one is named with its reason, and xargs ends
# with status 123.
source "$(dirname "$0")/recipe_support.sh"
make_tool_on_path
install_convert_listing
make_listings listings
readme_recipe xargs >parallel.sh
(cd listings && bash ../parallel.sh) >output.txt 2>errors.txt
status=$?

[ "$status" -eq 123 ] || fail "xargs ended with status $status, not 123"
[ -s output.txt ] && fail "the runs printed on standard output: $(cat output.txt)"
expect_lines errors.txt "lf.O: status 3: no data section: do its lines end with LF alone?
my run.O: not converted: a blank or a control character in its name
tab	name.O: not converted: a blank or a control character in its name
$long_name.O: not converted: the name without .O is longer than 75 bytes"
expect_lines converter.log "good
my
quote'\$x;&(1)
.hidden
lf"
for name in good my "quote'\$x;&(1)" .hidden; do
  expect_same "listings/$name.CSV" "$examples/sweep.CSV"
done
exit 0
