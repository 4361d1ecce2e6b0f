# shellcheck shell=bash
# What the fault sweep and the kill sweep share, sourced by both: the arguments, the checks that
# strace can trace here, the fixture files, the files of each mode, and the checks of a result's
# second names. The sourcing script sets `sweep` (its name) before it sources this.
#
# Sets probe, jobs and work (a folder removed on exit); exits 2 on wrong arguments and 77 when
# strace cannot trace here (a test runner shows that as skipped).

if [[ $# -lt 1 ]]; then
  echo "usage: $0 RUN_SEARCH_PROBE [JOBS]" >&2
  exit 2
fi
probe=$1
jobs=${2:-4}

command -v strace >/dev/null || {
  echo "strace is not installed"
  exit 77
}
# shellcheck disable=SC2154 # `sweep`, like `modes` and `syscalls`, is the sourcing script's.
work=$(mktemp -d "${TMPDIR:-/tmp}/$sweep-XXXXXX")
trap 'rm -rf "$work"' EXIT
strace -f -o /dev/null true 2>/dev/null || {
  echo "strace cannot trace in this environment"
  exit 77
}

# Several blocks of the run's size, so that every stage makes several calls of each kind; LF line
# ends, so that the default template's cut is the same lines ending in CR LF.
awk 'BEGIN { for (i = 0; i < 150000; i++) printf "C:\\data\\file%07d.txt\n", i }' >"$work/seed"
sed 's/$/\r/' "$work/seed" >"$work/cut"
printf 'earlier result\r\n' >"$work/old"

# setup MODE DIR: the files of MODE in DIR; prints the result path. A mode is rewrite|append, the
# result another file or the input itself (-other, -self), with a second name (-inplace, so that
# it is rewritten in place), or a result not there yet (-new).
setup() {
  local mode=$1 dir=$2
  cp "$work/seed" "$dir/in.txt"
  [[ $mode == *-new ]] || cp "$work/old" "$dir/out.txt"
  case $mode in
    *-other-inplace*) ln "$dir/out.txt" "$dir/out-second-name.txt" ;;
    *-self-inplace*) ln "$dir/in.txt" "$dir/in-second-name.txt" ;;
  esac
  case $mode in
    *-self*) echo "$dir/in.txt" ;;
    *) echo "$dir/out.txt" ;;
  esac
}

# second_names_agree DIR: whether each second name has the bytes of the file it is a name of.
second_names_agree() {
  local dir=$1
  [[ ! -e $dir/out-second-name.txt ]] || cmp -s "$dir/out.txt" "$dir/out-second-name.txt" || return 1
  [[ ! -e $dir/in-second-name.txt ]] || cmp -s "$dir/in.txt" "$dir/in-second-name.txt"
}

# names_in DIR: the names in DIR, one a line, sorted.
names_in() {
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort
}

# start_run MODE: a new folder for one run of MODE, with a temporary folder of its own and the
# files of MODE; sets the caller's `dir`, `result` (the result path) and `names` (what the folder
# holds before the run).
start_run() {
  dir=$(mktemp -d "$work/run-XXXXXX")
  mkdir "$dir/tmp"
  result=$(setup "$1" "$dir")
  # shellcheck disable=SC2034 # for the caller
  names=$(names_in "$dir")
}

# trace_clean_run MODE DIR SYSCALLS...: a run of MODE that nothing disturbs, in DIR (made here,
# with its own temporary folder), its calls of SYSCALLS traced to DIR/trace.
trace_clean_run() {
  local mode=$1 dir=$2
  shift 2
  mkdir -p "$dir/tmp"
  local result
  result=$(setup "$mode" "$dir")
  TMPDIR=$dir/tmp strace -f -o "$dir/trace" -e trace="$(
    IFS=,
    echo "$*"
  )" "$probe" "$dir/in.txt" "$result" "${mode%%-*}" >/dev/null 2>&1
}

# make_plan PLAN_MODE: the sweep's runs, one a line, in $work/plan, which is left in `plan`. The
# calls are counted on a run of each of `modes` that nothing disturbs, tracing `syscalls`;
# PLAN_MODE MODE TRACE prints the lines of one mode from that run's trace.
make_plan() {
  local plan_mode=$1 mode dir
  plan=$work/plan
  : >"$plan"
  # shellcheck disable=SC2154 # the sourcing script's
  for mode in "${modes[@]}"; do
    dir=$work/count-$mode
    # shellcheck disable=SC2154 # the sourcing script's
    trace_clean_run "$mode" "$dir" "${syscalls[@]}"
    "$plan_mode" "$mode" "$dir/trace" >>"$plan"
    rm -rf "$dir"
  done
}

# run_plan RESULTS: each line of the plan given to the sourcing script's `one`, `jobs` at a time;
# their verdicts go to RESULTS.
run_plan() {
  xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ <"$plan" >"$1"
}

# list_broken RESULTS: prints the runs that broke the rule; fails when there is one.
list_broken() {
  grep '^BROKEN' "$1" | sed 's/^/  /'
  ! grep -q '^BROKEN' "$1"
}

export -f setup second_names_agree names_in start_run
export work probe
