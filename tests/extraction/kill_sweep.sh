#!/usr/bin/env bash
# Kills a search run for real (SIGKILL, sent by strace at the Nth call of each file system call of
# the run, in every mode, and sent at random times between calls too), then runs the next search
# on the same result, and checks what a kill must never cost: the result holds its former or its
# complete new content, every name of it the same, and no file the killed run made is left,
# beside the result or in the temporary folder.
#
# Usage: kill_sweep.sh RUN_SEARCH_PROBE [JOBS]
# Prints one line per broken kill and a summary; exits 1 when any kill broke the rule, 77 when
# strace cannot trace here (a test runner shows that as skipped).
set -uo pipefail

syscalls=(openat write pwrite64 fsync ftruncate linkat rename unlink flock close)
# The modes of sweep_common.sh's setup; "-next-by-second": the next run names the result by its
# second name; "-next-same": the next run is the same search again, which must read its input as
# the killed run found it and so leave exactly the cut of that.
modes=(rewrite-other rewrite-self rewrite-other-inplace rewrite-other-inplace-next-by-second
  rewrite-self-inplace rewrite-self-inplace-next-same append-other append-self append-self-inplace
  append-self-next-same rewrite-new append-new)
# Kills at random times per mode, from a fixed seed so that a failure can be run again.
random_kills=${KILL_SWEEP_RANDOM_KILLS:-12}

sweep=kill-sweep
# shellcheck source=sweep_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/sweep_common.sh"
cat "$work/seed" "$work/cut" >"$work/seed+cut"
cat "$work/old" "$work/cut" >"$work/old+cut"
# A killed append that had committed, appended again: the cut of its input and of its cut lines.
cat "$work/seed" "$work/cut" "$work/cut" "$work/cut" >"$work/appended-twice"
: >"$work/empty"

# holds FILE ONE-OF...: whether FILE has the bytes of one of the given files ("absent": no file).
holds() {
  local file=$1
  shift
  for expected in "$@"; do
    if [[ $expected == absent ]]; then
      [[ ! -e $file ]] && return 0
    elif [[ -e $file ]] && cmp -s "$file" "$work/$expected"; then
      return 0
    fi
  done
  return 1
}

# settled MODE DIR: whether every file holds its former or its complete new content.
settled() {
  local mode=$1 dir=$2
  case $mode in
    rewrite-self-inplace-next-same) holds "$dir/in.txt" cut && holds "$dir/out.txt" old ;;
    append-self-next-same) holds "$dir/in.txt" seed+cut appended-twice && holds "$dir/out.txt" old ;;
    rewrite-other*) holds "$dir/in.txt" seed && holds "$dir/out.txt" old cut ;;
    rewrite-self*) holds "$dir/in.txt" seed cut && holds "$dir/out.txt" old ;;
    append-other) holds "$dir/in.txt" seed && holds "$dir/out.txt" old old+cut ;;
    append-self*) holds "$dir/in.txt" seed seed+cut && holds "$dir/out.txt" old ;;
    # Where the killed run left no result, the next run makes its own, empty one.
    *-new) holds "$dir/in.txt" seed && holds "$dir/out.txt" empty cut ;;
  esac || return 1
  second_names_agree "$dir"
}

# one MODE SYSCALL WHEN: one run killed at call WHEN of SYSCALL, or with SYSCALL "random" after
# WHEN microseconds, then the next run.
one() {
  local mode=$1 syscall=$2 when=$3
  local dir result names
  start_run "$mode"
  local killed
  if [[ $syscall == random ]]; then
    TMPDIR=$dir/tmp "$probe" "$dir/in.txt" "$result" "${mode%%-*}" >/dev/null 2>&1 &
    local run=$!
    sleep "$(awk -v us="$when" 'BEGIN { printf "%.6f", us / 1000000 }')"
    # Killed only while it runs: a run already ended counts as not reached.
    kill -KILL "$run" 2>/dev/null && killed=1 || killed=0
    wait "$run" 2>/dev/null
  else
    # In a subshell of its own, so that the shell's notice of the kill stays out of the report.
    (TMPDIR=$dir/tmp strace -f -o "$dir/trace" -e trace="$syscall" \
      -e inject="$syscall:signal=KILL:when=$when" "$probe" "$dir/in.txt" "$result" "${mode%%-*}" \
      >/dev/null 2>&1) 2>/dev/null
    killed=$(grep -c 'killed by SIGKILL' "$dir/trace")
    rm -f "$dir/trace"
  fi
  # The next run on the result appends nothing, or is the same search again.
  local next=$result
  [[ $mode == *-next-by-second ]] && next=$dir/out-second-name.txt
  if [[ $mode == *-next-same ]]; then
    TMPDIR=$dir/tmp "$probe" "$dir/in.txt" "$result" "${mode%%-*}" >"$dir/next" 2>&1
  else
    TMPDIR=$dir/tmp "$probe" "$work/empty" "$next" append >"$dir/next" 2>&1
  fi
  local status=$?
  local verdict=ok
  local left
  left=$(names_in "$dir" | grep -vx -e next -e tmp -e out.txt)
  local expected_left
  expected_left=$(grep -vx -e tmp -e out.txt <<<"$names" | LC_ALL=C sort)
  if [[ $status -ne 0 ]]; then
    verdict="BROKEN: the next run failed ($(tr '\n' '|' <"$dir/next"))"
  elif [[ $left != "$expected_left" ]]; then
    verdict="BROKEN: stray file ($(names_in "$dir" | tr '\n' ' '))"
  elif [[ -n $(names_in "$dir/tmp") ]]; then
    verdict="BROKEN: stray file in the temporary folder"
  elif ! settled "$mode" "$dir"; then
    verdict="BROKEN: torn or lost content"
  fi
  if [[ $verdict == ok ]]; then
    if [[ $killed -gt 0 ]]; then verdict='killed-and-recovered'; else verdict='not-reached'; fi
  fi
  echo "$verdict|$mode $syscall when=$when"
  rm -rf "$dir"
}
export -f one holds settled

# The calls a run makes, per mode and system call, in the thread that makes the most of them.
plan_mode() {
  local mode=$1 trace=$2 syscall most n
  for syscall in "${syscalls[@]}"; do
    most=$(awk -v s="$syscall" 'index($2, s "(") == 1 { n[$1]++ } END { m = 0; for (t in n) if (n[t] > m) m = n[t]; print m }' "$trace")
    for ((n = 1; n <= most; n++)); do echo "$mode $syscall $n"; done
  done
}
make_plan plan_mode

# Random kill times, up to the length of an undisturbed run of the mode.
RANDOM=24
for mode in "${modes[@]}"; do
  dir=$work/time-$mode
  mkdir -p "$dir/tmp"
  result=$(setup "$mode" "$dir")
  started=$(date +%s%N)
  TMPDIR=$dir/tmp "$probe" "$dir/in.txt" "$result" "${mode%%-*}" >/dev/null 2>&1
  span=$((($(date +%s%N) - started) / 1000 + 1))
  rm -rf "$dir"
  for ((n = 0; n < random_kills; n++)); do
    echo "$mode random $(((RANDOM * 32768 + RANDOM) % span))" >>"$plan"
  done
done

results=${KILL_SWEEP_RESULTS:-$work/results}
run_plan "$results" 2>/dev/null

total=$(wc -l <"$results")
broken=$(grep -c '^BROKEN' "$results")
echo "kill sweep: $total runs," \
  "$(grep -c '^killed-and-recovered' "$results") killed and then found whole by the next run," \
  "$(grep -c '^not-reached' "$results") ended before the kill, $broken broke the rule"
list_broken "$results"
