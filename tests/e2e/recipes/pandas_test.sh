# The README's pandas lines on the example's table: 38 rows of 8 numbers,
# the empty column after each row's final ";" dropped.
source "$(dirname "$0")/recipe_support.sh"
python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pandas' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "no python3 with pandas (Debian's package python3-pandas)"
cp "$examples/sweep.CSV" .
{
  readme_recipe pandas
  cat <<'CHECKS'
assert table.shape == (38, 8), table.shape
assert all(str(kind) == "float64" for kind in table.dtypes), table.dtypes
assert not table.isna().any().any()
assert table.iloc[0, 0] == 1e6 and table.iloc[0, 1] == -7e-3 and table.iloc[37, 0] == 1.025e7
CHECKS
} >read_table.py
"$python" read_table.py || fail "the pandas lines did not read the table as they should"
exit 0
