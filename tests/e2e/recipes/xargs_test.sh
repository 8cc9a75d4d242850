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
expect_lines errors.txt "$convert_listing_messages"
expect_converted "${taken_names[@]}"
exit 0
