# The README's Slurm job script and its submission, with a stand-in for
# sbatch that runs the array's tasks here one after the other, each with its
# SLURM_ARRAY_TASK_ID and its log: the array covers every listing once, and
# each task ends with its listing's status and names a failure in its log.
source "$(dirname "$0")/recipe_support.sh"
make_tool_on_path
install_convert_listing
cat >bin/sbatch <<'SBATCH'
#!/bin/bash
# sbatch --array=FIRST-LAST SCRIPT: each task in turn; its status goes to statuses.txt.
[[ $1 =~ ^--array=([0-9]+)-([0-9]+)$ ]] || { echo "sbatch: unexpected $1" >&2; exit 1; }
for ((task = BASH_REMATCH[1]; task <= BASH_REMATCH[2]; task++)); do
  SLURM_ARRAY_TASK_ID=$task bash "$2" >"convert-1_$task.log" 2>&1
  echo "$task $?" >>statuses.txt
done
SBATCH
chmod +x bin/sbatch
make_listings listings
readme_recipe slurm >listings/convert.sbatch
readme_recipe slurm-submit >submit.sh
(cd listings && bash ../submit.sh) || fail "the submission ended with status $?"

expect_converted "${taken_names[@]}"
# One task per listing, in the order of the list: its status and its log.
mapfile -d '' -t listings <listings/listings.list
[ "${#listings[@]}" -eq 8 ] || fail "the list holds ${#listings[@]} listings, not 8"
cat listings/convert-1_*.log >messages.txt
expect_lines messages.txt "$convert_listing_messages"
while read -r task status; do
  case ${listings[task]} in
    lf.O) expected=3 ;;
    "my run.O" | tab*name.O | "$long_name.O") expected=1 ;;
    *) expected=0 ;;
  esac
  [ "$status" -eq "$expected" ] || fail "task $task (${listings[task]}) ended with $status, not $expected"
done <listings/statuses.txt
[ "$(wc -l <listings/statuses.txt)" -eq 8 ] || fail "not 8 tasks"
exit 0
