#!/usr/bin/env bash
# Times votamberlit-cut, the command-line filter, as whole processes side by side with cat, runs
# alternating so that the machine's mood hits both alike, and prints median wall times, their
# ratio or rate, and the target of each row:
#   file     512 MiB cut with -o to a fresh file, against `cat in > out`        (at most 1.0 x cat)
#   devnull  512 MiB cut to /dev/null, against `cat in > /dev/null`            (at least 2 GB/s)
#   pipe     512 MiB cut into a pipe read to /dev/null, against cat the same  (at least 2 GB/s)
#   small    a 1 KiB input, the whole process started and ended, against cat   (at most 1.5 x cat)
# The cut's results are checked against the engine's own driver once, byte for byte.
#
# Usage: bench/cli_rows.sh BUILD_DIR
# Environment: BENCH_REPS (runs of each side per large row, default 5), BENCH_SMALL_RUNS (process
# starts of each side per round of the small row, default 200), BENCH_ROWS (default all:
# file devnull pipe small).
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
data_dir=$here/data
reps=${BENCH_REPS:-5}
small_runs=${BENCH_SMALL_RUNS:-200}
rows=${BENCH_ROWS:-file devnull pipe small}
template='C:\data\/*\.txt'

generator=$build_dir/bench/generate_lines
program=$build_dir/src/cli/votamberlit-cut
driver=$build_dir/bench/run_search_driver

fail() {
  echo "bench: $*" >&2
  exit 1
}
[[ -x $generator && -x $program ]] || fail "$generator or $program missing: build $build_dir first"

export LC_ALL=C
mkdir -p "$data_dir"
input=$data_dir/lines60-512M.txt
small=$data_dir/lines60-1K.txt
out_cat=$data_dir/out-cli-cat.txt
out_cut=$data_dir/out-cli-cut.txt
trap 'rm -f "$out_cat" "$out_cut"' EXIT
# The data are deterministic, so a file of the right size is the right file.
if [[ ! -f $input || $(stat -c %s "$input") -ne 536870912 ]]; then
  echo "generating $input ..."
  "$generator" "$input" 536870912 >/dev/null
fi
head -c 1024 "$input" >"$small"
size=$(stat -c %s "$input")

if [[ -x $driver ]]; then
  "$driver" "$input" "$out_cat" "$template" >/dev/null
  "$program" "$template" "$input" -o "$out_cut"
  cmp -s "$out_cat" "$out_cut" || fail "the filter's cut differs from the search's"
fi

# elapsed COMMAND: wall nanoseconds of one run of a shell command line, after dirty pages of the
# run before have gone to the disk.
elapsed() {
  rm -f "$out_cat" "$out_cut"
  sync
  local start end
  start=$(date +%s%N)
  bash -c "$1" || fail "$1 failed"
  end=$(date +%s%N)
  echo $((end - start))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f ms", n / 1e6 }'; }
rate() { awk -v n="$1" -v b="$size" 'BEGIN { printf "%.2f GB/s", b / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

table=()
misses=0

# large NAME LABEL CAT_COMMAND CUT_COMMAND KIND TARGET: KIND "ratio" (TARGET the most) or "rate"
# (TARGET the least, in GB/s).
large() {
  local name=$1 label=$2 cat_command=$3 cut_command=$4 kind=$5 target=$6
  [[ " $rows " == *" $name "* ]] || return 0
  echo "== $label ..."
  cat "$input" >/dev/null
  local cat_times=() cut_times=() rep
  for ((rep = 1; rep <= reps; rep++)); do
    cat_times+=("$(elapsed "$cat_command")")
    cut_times+=("$(elapsed "$cut_command")")
  done
  local cat_ns cut_ns verdict
  cat_ns=$(median "${cat_times[@]}")
  cut_ns=$(median "${cut_times[@]}")
  if [[ $kind == ratio ]]; then
    local r
    r=$(ratio "$cut_ns" "$cat_ns")
    verdict=$(awk -v r="$r" -v t="$target" 'BEGIN { print (r <= t) ? "ok" : "MISSED" }')
    table+=("$(printf '%-34s %10s %10s %7s x  %-10s %s' "$label" "$(ms "$cat_ns")" \
      "$(ms "$cut_ns")" "$r" "<= $target x" "$verdict")")
  else
    local gbs
    gbs=$(awk -v n="$cut_ns" -v b="$size" 'BEGIN { printf "%.2f", b / n }')
    verdict=$(awk -v g="$gbs" -v t="$target" 'BEGIN { print (g >= t) ? "ok" : "MISSED" }')
    table+=("$(printf '%-34s %10s %10s %9s  %-10s %s' "$label" "$(ms "$cat_ns")" \
      "$(ms "$cut_ns")" "$(rate "$cut_ns")" ">= $target GB/s" "$verdict")")
  fi
  [[ $verdict == ok ]] || misses=$((misses + 1))
}

q() { printf '%q' "$1"; }
large file "512 MiB, -o to a fresh file" "cat $(q "$input") > $(q "$out_cat")" \
  "$(q "$program") $(q "$template") $(q "$input") -o $(q "$out_cut")" ratio 1.0
large devnull "512 MiB to /dev/null" "cat $(q "$input") > /dev/null" \
  "$(q "$program") $(q "$template") $(q "$input") > /dev/null" rate 2
large pipe "512 MiB into a pipe, to /dev/null" "cat $(q "$input") | cat > /dev/null" \
  "$(q "$program") $(q "$template") $(q "$input") | cat > /dev/null" rate 2

if [[ " $rows " == *" small "* ]]; then
  echo "== 1 KiB, whole process ..."
  # starts COMMAND...: wall nanoseconds of small_runs runs, one after the other.
  starts() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < small_runs; i++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    echo $(((end - start) / small_runs))
  }
  cat_times=() cut_times=()
  for ((rep = 1; rep <= reps; rep++)); do
    cat_times+=("$(starts cat "$small")")
    cut_times+=("$(starts "$program" "$template" "$small")")
  done
  cat_ns=$(median "${cat_times[@]}")
  cut_ns=$(median "${cut_times[@]}")
  r=$(ratio "$cut_ns" "$cat_ns")
  verdict=$(awk -v r="$r" 'BEGIN { print (r <= 1.5) ? "ok" : "MISSED" }')
  table+=("$(printf '%-34s %10s %10s %7s x  %-10s %s' "1 KiB, whole process" \
    "$(awk -v n="$cat_ns" 'BEGIN { printf "%.2f ms", n / 1e6 }')" \
    "$(awk -v n="$cut_ns" 'BEGIN { printf "%.2f ms", n / 1e6 }')" "$r" "<= 1.5 x" "$verdict")")
  [[ $verdict == ok ]] || misses=$((misses + 1))
fi

echo
echo "votamberlit-cut against cat, median of $reps ($(nproc) processors):"
printf '%-34s %10s %10s %9s  %-10s %s\n' "row" "cat" "cut" "ratio" "target" ""
printf '%s\n' "${table[@]}"
((misses == 0)) || echo "$misses row(s) missed their target"
