# The README's R lines on the example's table: 38 rows of 8 numbers, the
# empty column after each row's final ";" dropped.
source "$(dirname "$0")/recipe_support.sh"
command -v Rscript >/dev/null || skip "no Rscript (Debian's package r-base-core)"
cp "$examples/sweep.CSV" .
{
  readme_recipe r
  cat <<'CHECKS'
stopifnot(ncol(table) == 8, nrow(table) == 38, all(sapply(table, is.numeric)), !anyNA(table))
stopifnot(table[1, 1] == 1e6, table[1, 2] == -7e-3, table[38, 1] == 1.025e7)
CHECKS
} >read_table.R
Rscript read_table.R || fail "the R lines did not read the table as they should"
exit 0
