# The README's GNU parallel recipe with a machines file of ":", this
# machine (no ssh here): every good listing is converted once, each other
# one is named, parallel ends with the number of failures, and the README's
# awk line lists exactly the failed ones from the job log.
source "$(dirname "$0")/recipe_support.sh"
command -v parallel >/dev/null || skip "no GNU parallel (Debian's package parallel)"
make_tool_on_path
install_convert_listing
make_listings listings
echo : >listings/machines.txt
readme_recipe parallel-ssh >parallel.sh
readme_recipe parallel-failed >failed.sh
(cd listings && bash ../parallel.sh) >output.txt 2>errors.txt </dev/null
status=$?

[ "$status" -eq 4 ] || fail "parallel ended with status $status, not 4: $(cat errors.txt)"
expect_lines errors.txt "$convert_listing_messages"
expect_converted "${taken_names[@]}"
(cd listings && bash ../failed.sh) | cut -f 7 >failed.txt
expect_lines failed.txt "3
1
1
1"
exit 0
