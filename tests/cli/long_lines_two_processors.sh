#!/usr/bin/env bash
# Runs of votamberlit-cut on two processors, shared with busy loops, over an input where long lines
# come between stretches of short ones: while the reader is inside a long line, every block before
# it may be on the result already, and a cutter must wait for the next block rather than leave.
# A run that never ends is failed by the test runner's time limit; each run's output is compared
# with that of a run on one processor, which has no cutting threads.
#
# Usage: long_lines_two_processors.sh PROGRAM [RUNS]
#   RUNS: the runs with the file as argument, which met the hang most often (1 in 4 runs, against
#   none in 36 with standard input); a quarter as many each with the file redirected and piped.
set -u
program=${1:?usage: long_lines_two_processors.sh PROGRAM [RUNS]}
runs=${2:-24}
work=$(mktemp -d)
loops=()
cleanup() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# A runner that gives up on the test ends the busy loops too.
trap 'exit 1' TERM INT
export LC_ALL=C

# The processors this test may use, one a line.
allowed=$(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status)
cpus=()
IFS=, read -ra ranges <<<"$allowed"
for range in "${ranges[@]}"; do
  if [[ $range == *-* ]]; then
    for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do cpus+=("$cpu"); done
  else
    cpus+=("$range")
  fi
done
if [[ ${#cpus[@]} -lt 2 ]]; then
  echo "needs two processors, has ${#cpus[@]}"
  exit 1
fi
two=${cpus[0]},${cpus[1]}

# Forty stretches of 0.2 to 1.1 MiB of short lines, each followed by one line of 1.1 to 1.4 MiB
# of x: longer than a block, so that the reader cuts it in pieces, and without the prefix.
awk 'BEGIN {
  seed = 25
  x = "x"
  while (length(x) < 1536 * 1024) x = x x
  for (stretch = 0; stretch < 40; stretch++) {
    seed = (seed * 1103515245 + 12345) % 2147483648
    short = 200 * 1024 + seed % (900 * 1024)
    for (size = 0; size < short; size += 30) printf "C:\\data\\file%07d.txt\n", size
    seed = (seed * 1103515245 + 12345) % 2147483648
    print substr(x, 1, 1100 * 1024 + seed % (300 * 1024))
  }
}' >"$work/in.txt"
T='C:\data\/*\.txt'
taskset -c "${cpus[0]}" "$program" -q "$T" "$work/in.txt" >"$work/expected" || exit 1

# Busy loops that share the two processors, so that a cutter is often preempted between blocks.
for _ in 1 2 3; do
  taskset -c "$two" bash -c 'while :; do :; done' &
  loops+=("$!")
done

failures=0
count=0
for ((run = 1; run <= runs; run++)); do
  hows=(argument)
  ((run % 4 == 0)) && hows+=(redirected piped)
  for how in "${hows[@]}"; do
    case $how in
      argument) taskset -c "$two" "$program" -q "$T" "$work/in.txt" >"$work/out" ;;
      redirected) taskset -c "$two" "$program" -q "$T" <"$work/in.txt" >"$work/out" ;;
      piped)
        # shellcheck disable=SC2002 # a pipe is the point: no length, read once
        cat "$work/in.txt" | taskset -c "$two" "$program" -q "$T" >"$work/out"
        ;;
    esac
    status=$?
    count=$((count + 1))
    if [[ $status -ne 0 ]] || ! cmp -s "$work/expected" "$work/out"; then
      echo "FAIL run $run, input $how: status $status, output $(cmp "$work/expected" "$work/out" 2>&1)"
      failures=$((failures + 1))
    fi
  done
done
echo "$count runs, $failures failed"
[[ $failures -eq 0 ]]
