#!/usr/bin/env bash
# Makes each system call of a search run fail in turn, for real, under strace's fault injection,
# and checks the rule every run must keep: a run that fails leaves every file as it found it, with
# no temporary file left behind, and a run that succeeds wrote exactly the cut of what it read. An
# interruption (EINTR) must never end a run at all.
#
# Usage: fault_sweep.sh RUN_SEARCH_PROBE [JOBS [PROCESSORS]]
# PROCESSORS: every run is pinned to that many of the processors the sweep may use, so that it takes
# the path a run on so few takes (on up to three, the cutting threads write the result themselves).
# Prints one line per broken run and a summary; exits 1 when any run broke the rule, 77 when strace
# cannot trace here (a test runner shows that as skipped).
set -uo pipefail

syscalls=(read pread64 write close fsync rename openat sync_file_range fallocate ftruncate linkat unlink
  flock)
errors=(EIO ENOSPC EDQUOT EINTR EAGAIN)
# The modes of sweep_common.sh's setup.
modes=(rewrite-other rewrite-self rewrite-other-inplace rewrite-self-inplace append-other
  append-self rewrite-new append-new)

if [[ -n ${3:-} && -z ${FAULT_SWEEP_PINNED:-} ]]; then
  allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
  IFS=, read -ra ranges <<<"$allowed"
  pinned=()
  for range in "${ranges[@]}"; do
    for ((cpu = ${range%-*}; cpu <= ${range#*-}; cpu++)); do
      ((${#pinned[@]} < $3)) && pinned+=("$cpu")
    done
  done
  if ((${#pinned[@]} < $3)) || ! command -v taskset >/dev/null; then
    echo "fewer than $3 processors ($allowed), or no taskset"
    exit 77
  fi
  FAULT_SWEEP_PINNED=1 exec taskset -c "$(IFS=,; echo "${pinned[*]}")" "$0" "$1" "${2:-4}"
fi

sweep=fault-sweep
# shellcheck source=sweep_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/sweep_common.sh"

# expect_success MODE DIR: whether the files hold what a complete run makes of them.
expect_success() {
  local mode=$1 dir=$2
  case $mode in
    rewrite-other*) cmp -s "$dir/in.txt" "$work/seed" && cmp -s "$dir/out.txt" "$work/cut" ;;
    rewrite-self*) cmp -s "$dir/in.txt" "$work/cut" && cmp -s "$dir/out.txt" "$work/old" ;;
    append-other) cmp -s "$dir/in.txt" "$work/seed" && cmp -s "$dir/out.txt" <(cat "$work/old" "$work/cut") ;;
    append-self) cmp -s "$dir/in.txt" <(cat "$work/seed" "$work/cut") && cmp -s "$dir/out.txt" "$work/old" ;;
    *-new) cmp -s "$dir/in.txt" "$work/seed" && cmp -s "$dir/out.txt" "$work/cut" ;;
  esac || return 1
  second_names_agree "$dir"
}

expect_unchanged() {
  local mode=$1 dir=$2
  cmp -s "$dir/in.txt" "$work/seed" || return 1
  if [[ $mode == *-new ]]; then
    [[ ! -e $dir/out.txt ]]
  else
    cmp -s "$dir/out.txt" "$work/old" && second_names_agree "$dir"
  fi
}

# one MODE SYSCALL ERROR WHEN FILTER: one injected run; prints its verdict and what it saw.
one() {
  local mode=$1 syscall=$2 error=$3 when=$4 filter=$5
  local dir result names
  start_run "$mode"
  local filter_args=()
  [[ $filter == input ]] && filter_args=(-P "$dir/in.txt")
  local rewrite=${mode%%-*}
  TMPDIR=$dir/tmp strace -f -o "$dir/trace" "${filter_args[@]}" -e trace="$syscall" \
    -e inject="$syscall:error=$error:when=$when" "$probe" "$dir/in.txt" "$result" "$rewrite" \
    >"$dir/report" 2>/dev/null
  local status=$?
  local what="$mode $syscall $error when=$when"
  [[ $filter == input ]] && what+=" (calls on the input only)"
  local injected
  injected=$(grep -c INJECTED "$dir/trace")
  local report
  report=$(tr '\n' '|' <"$dir/report")
  local verdict=ok
  if [[ $(head -n 1 "$dir/report") != started ]]; then
    verdict=start-up
  # A new result is there or not as the run ends; the checks below say which it must be.
  elif [[ $(names_in "$dir" | if [[ $mode == *-new ]]; then grep -vx out.txt; else cat; fi) != \
    "$(printf '%s\n' "$names" report tmp trace | grep -v '^$' | LC_ALL=C sort -u)" ]]; then
    verdict="BROKEN: stray file ($(names_in "$dir" | tr '\n' ' '))"
  elif [[ -n $(names_in "$dir/tmp") ]]; then
    verdict="BROKEN: stray file in the temporary folder"
  elif [[ $status -eq 0 ]]; then
    expect_success "$mode" "$dir" || verdict="BROKEN: reported success, files wrong"
  elif [[ $status -eq 1 ]]; then
    if [[ $error == EINTR ]]; then
      verdict="BROKEN: an interruption ended the run ($report)"
    elif ! expect_unchanged "$mode" "$dir"; then
      verdict="BROKEN: failed and changed a file ($report)"
    fi
  else
    verdict="BROKEN: the probe ended with status $status ($report)"
  fi
  if [[ $verdict == ok && $status -eq 1 ]]; then verdict=failed-cleanly; fi
  if [[ $verdict == ok ]]; then verdict=succeeded; fi
  echo "$verdict|$injected|$what"
  rm -rf "$dir"
}
export -f one expect_success expect_unchanged

# most_calls_of_a_worker MAIN SYSCALL TRACE: the most calls of SYSCALL one thread but MAIN made.
most_calls_of_a_worker() {
  awk -v main="$1" -v s="$2" '$1 != main && index($2, s "(") == 1 { n[$1]++ }
    END { m = 0; for (t in n) if (n[t] > m) m = n[t]; print m }' "$3"
}

# The calls a clean run makes, counted per thread, as strace counts for its injections: the main
# thread's calls after the probe says it started, and the workers' reads of the input.
plan_mode() {
  local mode=$1 trace=$2 main syscall before total workers n error
  main=$(awk 'NR == 1 { print $1 }' "$trace")
  for syscall in "${syscalls[@]}"; do
    read -r before total < <(awk -v main="$main" -v s="$syscall" '
      $1 == main && /write\(1, "started/ { started = 1 }
      $1 == main && index($2, s "(") == 1 { if (started) after++; else before++ }
      END { print before + 0, before + after }' "$trace")
    for ((n = before + 1; n <= total; n++)); do
      for error in "${errors[@]}"; do echo "$mode $syscall $error $n all"; done
    done
  done
  workers=$(most_calls_of_a_worker "$main" pread64 "$trace")
  for ((n = 1; n <= workers + 1; n++)); do
    for error in "${errors[@]}"; do echo "$mode pread64 $error $n input"; done
  done
  # On up to three processors the cutting threads write their blocks to the result themselves.
  workers=$(most_calls_of_a_worker "$main" write "$trace")
  for ((n = 1; n <= workers; n++)); do
    for error in "${errors[@]}"; do echo "$mode write $error $n all"; done
  done
}
plan_mode_once() {
  plan_mode "$@" | awk '!seen[$0]++'
}
make_plan plan_mode_once

results=${FAULT_SWEEP_RESULTS:-$work/results}
run_plan "$results"

total=$(wc -l <"$results")
injected=$(awk -F'|' '$2 > 0' "$results" | wc -l)
broken=$(grep -c '^BROKEN' "$results")
echo "fault sweep: $total runs, $injected with a call made to fail:" \
  "$(grep -c '^succeeded' "$results") succeeded (an error retried or not reported)," \
  "$(grep -c '^failed-cleanly' "$results") failed leaving every file as it was," \
  "$(grep -c '^start-up' "$results") hit the probe's start-up, $broken broke the rule"
list_broken "$results"
