#!/usr/bin/env bash
# Kills the Windows command-line tool for real under wine (SIGKILL of the wine process, which is
# the Windows process) while it rewrites a result through a staged file, rewrites a result with a
# second name in place, or appends to one, then runs the next run on the same result and checks
# its bytes. The killed run reads a pipe that is fed as the sweep goes, so that it is killed at a
# known stage: once a file of its own is there or the result has its first new bytes, with about
# a mebibyte written, or at a random moment after its input ended (at its commit, or after it).
#
# Each kill is followed by one of two next runs: an append of nothing, after which the result
# holds its former or the killed run's complete content, every name of it the same; or a run of
# the killed run's kind with one line, after which it holds exactly what that run wrote. Either
# way no file the killed run made is left.
#
# Usage: kill_sweep_win32.sh [--runner COMMAND... --] VOTAMBERLIT_CUT_EXE
# Prints one line per kill and exits 1 when any kill broke the rule.
set -uo pipefail

runner=()
if [[ ${1:-} == --runner ]]; then
  shift
  while [[ $# -gt 0 && $1 != -- ]]; do
    runner+=("$1")
    shift
  done
  shift
fi
[[ ${#runner[@]} -gt 0 ]] || runner=(wine)
exe=$1

work=$(mktemp -d)
killed_pid=
cleanup() {
  [[ -n $killed_pid ]] && kill -KILL "$killed_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

template='x/*\y'
lines=300000
# The former result, the input of the killed run and what it cuts to, and the next run's line.
for i in $(seq "$lines"); do printf 'former line %d\r\n' "$i"; done >"$work/former"
for i in $(seq "$lines"); do printf 'xNEW%dy\n' "$i"; done >"$work/input"
sed 's/^x\(.*\)y$/\1\r/' "$work/input" >"$work/cut"
half=$(($(wc -c <"$work/input") / 2))
head -c "$half" "$work/input" >"$work/first-half"
tail -c +"$((half + 1))" "$work/input" >"$work/second-half"
printf 'xONEy\n' >"$work/one"
printf 'ONE\r\n' >"$work/one-cut"
cat "$work/former" "$work/cut" >"$work/former+cut"
cat "$work/former" "$work/one-cut" >"$work/former+one"
cat "$work/former" "$work/cut" "$work/one-cut" >"$work/former+cut+one"
: >"$work/empty"

size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# reached MODE DIR STAGE: whether the killed run has got as far as STAGE: "early", a file of its
# own beside the result or the result's first new bytes; "middle", half a mebibyte written.
reached() {
  local mode=$1 dir=$2 stage=$3
  local least=1
  [[ $stage == middle ]] && least=$((1 << 19))
  case $mode in
    rewrite) [[ $(size "$dir/.out.txt.votamberlit-new") -ge $least ]] ;;
    rewrite-inplace)
      if [[ $stage == early ]]; then
        [[ -e $dir/.out.txt.votamberlit-rollback ]]
      else
        # Written from the start on: new bytes where the former ones were, that far in.
        ! cmp -s <(tail -c +"$least" "$dir/out.txt" | head -c 64) \
          <(tail -c +"$least" "$work/former" | head -c 64)
      fi
      ;;
    append) [[ $(size "$dir/out.txt") -ge $(($(size "$work/former") + least)) ]] ;;
  esac
}

# holds FILE ONE-OF...: whether FILE has the bytes of one of the given files of $work.
holds() {
  local file=$1
  shift
  for expected in "$@"; do cmp -s "$file" "$work/$expected" && return 0; done
  return 1
}

broken=0
runs=0
# one MODE STAGE NEXT: one run killed at STAGE, then the NEXT run ("nothing" or "one").
one() {
  local mode=$1 stage=$2 next=$3
  local dir=$work/run-$runs
  runs=$((runs + 1))
  mkdir "$dir"
  cp "$work/former" "$dir/out.txt"
  [[ $mode == rewrite-inplace ]] && ln "$dir/out.txt" "$dir/second.txt"
  local append=()
  [[ $mode == append ]] && append=(-a)
  mkfifo "$dir/feed"
  "${runner[@]}" "$exe" "${append[@]}" -o "$dir/out.txt" "$template" <"$dir/feed" \
    >"$dir/killed.log" 2>&1 &
  killed_pid=$!
  exec 3>"$dir/feed"
  cat "$work/first-half" >&3
  if [[ $stage == late ]]; then
    cat "$work/second-half" >&3
    exec 3>&-
    sleep "0.$((RANDOM % 10))"
  else
    # The first half is more than the run gathers before it cuts and writes; a run that has
    # not got there within a minute is reported rather than waited for.
    local waited=0
    until reached "$mode" "$dir" "$stage" || ((waited++ >= 3000)); do sleep 0.02; done
  fi
  kill -KILL "$killed_pid" 2>/dev/null
  wait "$killed_pid" 2>/dev/null
  killed_pid=
  exec 3>&-
  rm -f "$dir/feed"

  local input=$work/empty
  [[ $next == one ]] && input=$work/one
  local next_mode=("${append[@]}")
  [[ $next == nothing ]] && next_mode=(-a)
  local status=0
  timeout 120 "${runner[@]}" "$exe" "${next_mode[@]}" -o "$dir/out.txt" "$template" \
    <"$input" >"$dir/next.log" 2>&1 || status=$?

  local verdict=ok
  local left
  left=$(find "$dir" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort |
    grep -vx -e out.txt -e second.txt -e killed.log -e next.log | tr '\n' ' ')
  local expected
  case $mode/$next in
    rewrite*/nothing) expected=(former cut) ;;
    rewrite*/one) expected=(one-cut) ;;
    append/nothing) expected=(former former+cut) ;;
    append/one) expected=(former+one former+cut+one) ;;
  esac
  if [[ $status -ne 0 ]]; then
    verdict="BROKEN: the next run failed with $status ($(tr '\r\n' '  ' <"$dir/next.log"))"
  elif [[ -n $left ]]; then
    verdict="BROKEN: left beside the result: $left"
  elif ! holds "$dir/out.txt" "${expected[@]}"; then
    verdict="BROKEN: the result holds $(size "$dir/out.txt") bytes, none of: ${expected[*]}"
  elif [[ $mode == rewrite-inplace ]] && ! cmp -s "$dir/out.txt" "$dir/second.txt"; then
    verdict="BROKEN: the second name holds other bytes"
  fi
  [[ $verdict == ok ]] || broken=$((broken + 1))
  echo "$mode, killed $stage, then $next: $verdict"
  rm -rf "$dir"
}

for mode in rewrite rewrite-inplace append; do
  for stage in early middle late; do
    for next in nothing one; do one "$mode" "$stage" "$next"; done
  done
done
echo "$runs kills, $broken broken"
[[ $broken -eq 0 ]]
