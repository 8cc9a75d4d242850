# The README's bash loop with convert-listing: every good listing is
# converted once, each other one is named with its reason, and the loop ends
# with status 1.
source "$(dirname "$0")/recipe_support.sh"
make_tool_on_path
install_convert_listing
make_listings listings
readme_recipe bash-loop >loop.sh
(cd listings && bash ../loop.sh) >output.txt 2>errors.txt
status=$?

[ "$status" -eq 1 ] || fail "the loop ended with status $status, not 1"
[ -s output.txt ] && fail "the loop printed on standard output: $(cat output.txt)"
expect_lines errors.txt "$convert_listing_messages
listings not converted: 4"
expect_converted "${taken_names[@]}"
[ -f listings/lf.CSV ] && [ ! -s listings/lf.CSV ] || fail "lf.CSV is not the empty table of status 3"
[ -e "listings/my run.CSV" ] && fail "a table for 'my run.O'"

# A break stops the loop: the listings after the one it stopped are left.
mkdir stopped
for name in a b c; do cp "$examples/sweep.O" "stopped/$name.O"; done
: >converter.log
(cd stopped && CONVERTER_BREAK_AT=b bash ../loop.sh) >output.txt 2>errors.txt
status=$?
[ "$status" -eq 1 ] || fail "the stopped loop ended with status $status, not 1"
expect_lines errors.txt "b.O: status 255: stopped by a break
listings not converted: 1"
expect_lines converter.log "a
b"
exit 0
