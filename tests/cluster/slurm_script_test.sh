#!/usr/bin/env bash
# The Slurm array job's script, run as Slurm would run its steps (each task with its array
# variables, in any order, then the join): the joined result is one run's bytes, also when a byte
# 26 ends the input in a middle part, and a task that failed leaves the result as it was.
#   slurm_script_test.sh PROGRAM SCRIPT
set -u
program=$(cd "$(dirname "${1:?usage: slurm_script_test.sh PROGRAM SCRIPT}")" && pwd)/$(basename "$1")
script=${2:?usage: slurm_script_test.sh PROGRAM SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export LC_ALL=C VOTAMBERLIT_CUT=$program
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

T='C:\data\/*\.txt'
for i in $(seq 2000); do
  printf 'C:\\data\\name%d.txt\r\nlone CR\r C:\\data\\x%d.txt\n' "$i" "$i"
done >big.txt
head -c 30000 big.txt >marked.txt
printf 'tail\n\x1aC:\\data\\after.txt\n' >>marked.txt
cat big.txt >>marked.txt

# Tasks COUNT FILE PARTS [OPTION]...: every task of an array of COUNT, the last ones first.
tasks() {
  local count=$1 file=$2 parts=$3
  shift 3
  mkdir -p "$parts"
  for ((id = count - 1; id >= 0; id--)); do
    SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_COUNT=$count \
      bash "$script" part "$T" "$work/$file" "$parts" "$@" || return 1
  done
}

for file in big.txt marked.txt; do
  "$program" -q --lf "$T" "$file" >one_run.txt
  tasks 6 "$file" "parts-$file" --lf || fail "$file: a task failed"
  bash "$script" join result.txt "parts-$file" --lf || fail "$file: the join failed"
  cmp -s result.txt one_run.txt || fail "$file: the joined result differs from one run"
done

printf 'kept\r\n' >result.txt
tasks 4 big.txt parts-failed
rm parts-failed/status-2
bash "$script" join result.txt parts-failed 2>/dev/null && fail "a missing part was joined"
[[ $(cat result.txt) == $'kept\r' ]] || fail "a missing part changed the result"

((failures == 0)) || exit 1
echo "ok: the Slurm script's parts join to one run"
