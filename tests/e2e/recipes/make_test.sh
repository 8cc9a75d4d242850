# The README's Makefile under make -k -j 4: the good listings are converted
# once, a failed table is deleted so that the next make tries it again (and
# only it), a changed listing is converted again, the names make cannot take
# are named, and make ends with status 2.
source "$(dirname "$0")/recipe_support.sh"
command -v make >/dev/null || skip "no make (Debian's package make)"
make_tool_on_path
install_convert_listing
make_listings listings
# Names that make cannot take although the tool can, and one that it can
# with the characters that its recipe must quote for the shell.
cp "$examples/sweep.O" "listings/glob*.O"
cp "$examples/sweep.O" "listings/it's\$x&(1).O"
readme_recipe makefile >listings/Makefile

run_make() {
  (cd listings && make -k -j 4) >output.txt 2>errors.txt
  status=$?
  [ "$status" -eq 2 ] || fail "make ended with status $status, not 2: $(cat errors.txt)"
  # make's own lines about the failed targets are left out.
  grep -v '^make' errors.txt >messages.txt
}

run_make
expect_lines messages.txt "lf.O: status 3: no data section: do its lines end with LF alone?
my run.O: not converted: make cannot take its name
tab	name.O: not converted: make cannot take its name
glob*.O: not converted: make cannot take its name
quote'\$x;&(1).O: not converted: make cannot take its name
$long_name.O: not converted: the name without .O is longer than 75 bytes"
expect_converted good my "it's\$x&(1)" .hidden
[ -e listings/lf.CSV ] && fail "the empty table of the failed run is left"

# Again: only the failed listing is tried.
: >converter.log
run_make
expect_lines converter.log "lf"

# A listing changed since its table was written is converted again.
: >converter.log
touch -d '+1 second' listings/good.O
run_make
expect_lines converter.log "good
lf"
expect_same listings/good.CSV "$examples/sweep.CSV"
exit 0
