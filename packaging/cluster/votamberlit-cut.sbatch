#!/bin/bash
# A Slurm array job that cuts one large file on many nodes: each task of the array cuts one byte
# range of FILE (votamberlit-cut --range) into PARTS/part-ID, and the join, run once every task
# is done, writes the parts in order to RESULT through the tool's result file, replaced only when
# every part was cut. A part that met a byte 26 ends the input there, as one run would: the parts
# after it are left out. FILE and PARTS must be on storage every node sees.
#
#   jobs=$(sbatch --parsable --array=0-63 votamberlit-cut.sbatch part TEMPLATE FILE PARTS [OPTION]...)
#   sbatch --dependency=afterok:$jobs votamberlit-cut.sbatch join RESULT PARTS [--lf]
#
# OPTION: the tool's cut options (-d, -n, -m). The join's lines end in CR LF, as the tool's -o
# ends them; give it --lf for LF (the parts' own line ends do not matter: it ends every line
# anew). The tool is looked for on PATH, or at $VOTAMBERLIT_CUT.
#SBATCH --job-name=votamberlit-cut
#SBATCH --ntasks=1
#SBATCH --output=votamberlit-cut-%A_%a.log
set -u
tool=${VOTAMBERLIT_CUT:-votamberlit-cut}
# A template that keeps each cut line as it is: cut lines hold no CR, LF or byte 26.
whole_line='/*\'

part() {
  local template=$1 file=$2 parts=$3
  shift 3
  local id=${SLURM_ARRAY_TASK_ID:?not run as a task of an array job}
  local count=${SLURM_ARRAY_TASK_COUNT:?not run as a task of an array job}
  local range
  range=$("$tool" --ranges="$count" "$file" | sed -n "$((id + 1))p") || exit 1
  [[ -n $range ]] || { echo "no range $id of $count" >&2; exit 1; }
  "$tool" -q "$@" --range="$range" -- "$template" "$file" >"$parts/part-$id.new"
  local status=$?
  # 3: the part met the end mark; what it wrote is complete. The task still succeeds, so that
  # the join runs, and its status tells the join to stop there.
  if [[ $status != 0 && $status != 3 ]]; then
    rm -f "$parts/part-$id.new"
    exit "$status"
  fi
  mv "$parts/part-$id.new" "$parts/part-$id" && echo "$status" >"$parts/status-$id" &&
    echo "$count" >"$parts/count"
}

join() {
  local result=$1 parts=$2
  shift 2
  local count
  count=$(cat "$parts/count") || exit 1
  local inputs=()
  for ((id = 0; id < count; id++)); do
    [[ -e $parts/status-$id ]] || { echo "part $id of $count was not cut" >&2; exit 1; }
    inputs+=("$parts/part-$id")
    [[ $(cat "$parts/status-$id") == 3 ]] && break
  done
  # The parts are the tool's inputs, so that a part that cannot be read leaves the result as it was.
  exec "$tool" -q "$@" -o "$result" -- "$whole_line" "${inputs[@]}"
}

case ${1:-} in
  part | join)
    step=$1
    shift
    "$step" "$@"
    ;;
  *)
    echo "usage: votamberlit-cut.sbatch part TEMPLATE FILE PARTS [OPTION]... | join RESULT PARTS [--lf]" >&2
    exit 2
    ;;
esac
