#!/usr/bin/env bash
# Times whole search runs on the shapes of input that matter, each row side by side with
# `cat in > out` and with the floor (bench/floor_copy: the input read once in blocks of 1 MiB and
# as many bytes written as the search writes, nothing cut), runs alternating so that the machine's
# mood hits all alike, and prints median wall times, the ratio to cat with its spread over the
# runs (lowest and highest), the target, and peak memory. The rows of 60-byte lines also time mawk and GNU sed doing the same cut, and
# check that their results and the run's are byte-identical. Rows limited to some processors run
# everything in them under taskset. Run it by hand; it takes a few minutes.
#
# Usage: bench/run.sh BUILD_DIR
# Environment: BENCH_REPS (runs of each side per row, default 5), BENCH_TOOL_REPS (runs of mawk
# and sed, default 1), BENCH_ROWS (the row names to run, default all: lines60 lines60-2cpu
# lines60-1cpu cr60 cr60-2cpu lines10 lines10-2cpu oneline longprefix small), BENCH_ONE_CPU and
# BENCH_TWO_CPUS (the taskset lists of the rows on one and two processors, default 0 and 0-1: on a
# shared machine, pick ones that are idle), BENCH_AVX2_BUILD=1 (BUILD_DIR was configured with
# -DVOT_AVX512=OFF: the one-processor row takes that build's target).
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
data_dir=$here/data
reps=${BENCH_REPS:-5}
tool_reps=${BENCH_TOOL_REPS:-1}
one_cpu=${BENCH_ONE_CPU:-0}
two_cpus=${BENCH_TWO_CPUS:-0-1}
rows=${BENCH_ROWS:-lines60 lines60-2cpu lines60-1cpu cr60 cr60-2cpu lines10 lines10-2cpu oneline longprefix small}
template='C:\data\/*\.txt'

generator=$build_dir/bench/generate_lines
driver=$build_dir/bench/run_search_driver
floor=$build_dir/bench/floor_copy

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $generator && -x $driver && -x $floor ]] ||
  fail "$generator, $driver or $floor missing: build $build_dir first"
[[ -x /usr/bin/time ]] || fail "/usr/bin/time missing: apt-get install -y time"
command -v mawk >/dev/null || fail "mawk missing: apt-get install -y mawk"
sed --version 2>/dev/null | grep -q 'GNU sed' || fail "GNU sed needed"

# Bytes, not characters: the data hold Windows-1252 names.
export LC_ALL=C

mkdir -p "$data_dir"
out_cat=$data_dir/out-cat.txt
out_run=$data_dir/out-run.txt
out_tool=$data_dir/out-tool.txt
out_floor=$data_dir/out-floor.txt
time_log=$data_dir/time.log
trap 'rm -f "$out_cat" "$out_run" "$out_tool" "$out_floor" "$time_log"' EXIT

# The data are deterministic, so a file of the right size is the right file.
make_input() {
  local path=$1 size=$2
  shift 2
  if [[ ! -f $path || $(stat -c %s "$path") -ne $size ]]; then
    echo "generating $path ..."
    "$@" >/dev/null
  fi
}
lines60=$data_dir/lines60-512M.txt
lines10=$data_dir/lines10-256M.txt
oneline=$data_dir/oneline-1G.txt
aline=$data_dir/a-1M.txt
small=$data_dir/small-1M.txt
make_input "$lines60" 536870912 "$generator" "$lines60" 536870912
make_input "$lines10" 268435456 "$generator" "$lines10" 268435456 20240317 short
make_input "$oneline" 1073741824 sh -c \
  "{ head -c 1073741822 /dev/zero | tr '\\0' x; printf '\\r\\n'; } >'$oneline'"
make_input "$aline" 1048576 sh -c "head -c 1048576 /dev/zero | tr '\\0' a >'$aline'"
make_input "$small" 1048576 sh -c "head -c 1048576 '$lines60' >'$small'"
# Every line of the 60-byte file with a CR after its first byte, which no LF follows: the CR is
# dropped from the line, so the result is the same as the plain file's.
cr60=$data_dir/cr60-512M.txt
if [[ ! -f $cr60 || $cr60 -ot $lines60 ]]; then
  echo "generating $cr60 ..."
  sed 's/^./&\r/' "$lines60" >"$cr60"
fi
# 99,999 'a' and a 'b': against a line of 'a' only, a search that is not linear compares about
# 10^11 bytes.
long_prefix_template="$(head -c 99999 /dev/zero | tr '\0' a)b/*\\"

# The same cut as the template: drop CRs (a CR before LF is part of the line end, any other one is
# dropped from the line), cut through the first 'C:\data\', then at the first '.txt' after it, and
# end every line in CR LF. A newline can never be in sed's pattern space, so it marks the first
# occurrence safely where a plain greedy match would find the last.
# shellcheck disable=SC2016 # sed's own $, not the shell's
sed_script='s/\r//g; s/C:\\data\\/\n/; s/^[^\n]*\n//; s/\.txt/\n/; s/\n.*$//; s/$/\r/'
# shellcheck disable=SC2016 # awk's own $0
awk_script='{ l = $0; gsub(/\r/, "", l); i = index(l, "C:\\data\\"); if (i) l = substr(l, i + 8)
  j = index(l, ".txt"); if (j) l = substr(l, 1, j - 1); printf "%s\r\n", l }'

# time_once RESULT STDOUT COMMAND...: one run with RESULT removed first and no dirty pages left
# from the run before; sets elapsed_ns and rss_kib.
time_once() {
  local result=$1 stdout=$2
  shift 2
  rm -f "$result"
  sync
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%M' -o "$time_log" "$@" >"$stdout"; then
    cat "$time_log" >&2
    fail "$* failed"
  fi
  end=$(date +%s%N)
  elapsed_ns=$((end - start))
  rss_kib=$(tail -n 1 "$time_log")
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

table=()
verdicts=0

# row NAME LABEL CPUS TARGET INPUT TEMPLATE TOOLS: CPUS is a taskset list or "all"; TARGET is a
# ratio to cat, or "<=Ns" for a wall time; TOOLS is "tools" to time mawk and sed as well.
row() {
  local name=$1 label=$2 cpus=$3 target=$4 input=$5 templ=$6 tools=$7
  [[ " $rows " == *" $name "* ]] || return 0
  local pin=()
  [[ $cpus == all ]] || pin=(taskset -c "$cpus")
  echo "== $label ($cpus CPUs) ..."
  cat "$input" >/dev/null
  # Once untimed: the floor writes as many bytes as this result holds.
  "${pin[@]}" "$driver" "$input" "$out_run" "$templ"
  local result_size
  result_size=$(stat -c %s "$out_run")
  local cat_times=() run_times=() floor_times=() ratios=() peak=0 cat_peak=0 rep
  for ((rep = 1; rep <= reps; rep++)); do
    time_once "$out_cat" "$out_cat" "${pin[@]}" cat "$input"
    cat_times+=("$elapsed_ns")
    ((rss_kib > cat_peak)) && cat_peak=$rss_kib
    time_once "$out_run" /dev/null "${pin[@]}" "$driver" "$input" "$out_run" "$templ"
    run_times+=("$elapsed_ns")
    ((rss_kib > peak)) && peak=$rss_kib
    ratios+=("$(awk -v r="$elapsed_ns" -v c="${cat_times[-1]}" 'BEGIN { printf "%.2f", r / c }')")
    time_once "$out_floor" /dev/null "${pin[@]}" "$floor" "$input" "$out_floor" "$result_size"
    floor_times+=("$elapsed_ns")
    printf '  run %d: cat %s s, search %s s (%s x), floor %s s, %d KiB\n' "$rep" \
      "$(seconds "${cat_times[-1]}")" "$(seconds "${run_times[-1]}")" "${ratios[-1]}" \
      "$(seconds "$elapsed_ns")" "$rss_kib"
  done
  local cat_ns run_ns floor_ns
  cat_ns=$(median "${cat_times[@]}")
  run_ns=$(median "${run_times[@]}")
  floor_ns=$(median "${floor_times[@]}")
  local ratio floor_ratio spread
  ratio=$(awk -v r="$run_ns" -v c="$cat_ns" 'BEGIN { printf "%.2f", r / c }')
  floor_ratio=$(awk -v f="$floor_ns" -v c="$cat_ns" 'BEGIN { printf "%.2f", f / c }')
  spread="$(printf '%s\n' "${ratios[@]}" | sort -n | head -n 1)-$(printf '%s\n' "${ratios[@]}" | sort -n | tail -n 1)"
  local held
  if [[ $target == "<="*s ]]; then
    local limit=${target#<=}
    limit=${limit%s}
    held=$(awk -v r="$run_ns" -v l="$limit" 'BEGIN { print (r / 1e9 <= l) ? "yes" : "NO" }')
  else
    held=$(awk -v x="$ratio" -v t="$target" 'BEGIN { print (x <= t) ? "yes" : "NO" }')
  fi
  local peak_mib
  peak_mib=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  [[ $(awk -v p="$peak_mib" 'BEGIN { print (p <= 64) ? "yes" : "NO" }') == yes ]] || held=NO
  [[ $held == yes ]] || verdicts=$((verdicts + 1))

  local tool_cells="| | "
  if [[ $tools == tools ]]; then
    local awk_times=() sed_times=()
    for ((rep = 1; rep <= tool_reps; rep++)); do
      time_once "$out_tool" "$out_tool" "${pin[@]}" mawk "$awk_script" "$input"
      awk_times+=("$elapsed_ns")
      cmp -s "$out_run" "$out_tool" || fail "mawk's result differs from the search's: $(cmp "$out_run" "$out_tool" 2>&1)"
      time_once "$out_tool" "$out_tool" "${pin[@]}" sed -e "$sed_script" "$input"
      sed_times+=("$elapsed_ns")
      cmp -s "$out_run" "$out_tool" || fail "sed's result differs from the search's: $(cmp "$out_run" "$out_tool" 2>&1)"
    done
    echo "  mawk and sed results are byte-identical to the search's ($(stat -c %s "$out_run") bytes)"
    tool_cells=$(awk -v a="$(median "${awk_times[@]}")" -v s="$(median "${sed_times[@]}")" \
      -v r="$run_ns" 'BEGIN { printf "| %.2f s (%.1f x) | %.2f s (%.1f x) ", a / 1e9, a / r, s / 1e9, s / r }')
  fi
  table+=("$(printf '| %s | %s | %s s | %s s | %s s (%s x) | %s x | %s | %s | %s MiB %s| %s |' \
    "$label" "$cpus" "$(seconds "$run_ns")" "$(seconds "$cat_ns")" "$(seconds "$floor_ns")" \
    "$floor_ratio" "$ratio" "$spread" "$target" "$peak_mib" "$tool_cells" "$held")")
}

# One processor reaches the floor only with the widest vectors; the AVX2 build (VOT_AVX512=OFF)
# has a target of its own on the same host.
one_cpu_target=1.4
if grep -qw avx512bw /proc/cpuinfo; then
  one_cpu_target=0.95
  [[ ${BENCH_AVX2_BUILD:-0} == 1 ]] && one_cpu_target=1.2
fi
row lines60 "512 MiB of 60-byte CR LF lines" all 0.40 "$lines60" "$template" tools
row lines60-2cpu "512 MiB of 60-byte CR LF lines" "$two_cpus" 0.6 "$lines60" "$template" tools
row lines60-1cpu "512 MiB of 60-byte CR LF lines" "$one_cpu" "$one_cpu_target" "$lines60" "$template" tools
row cr60 "the same, a CR no LF follows in every line" all 0.40 "$cr60" "$template" -
row cr60-2cpu "the same, a CR no LF follows in every line" "$two_cpus" 0.7 "$cr60" "$template" -
row lines10 "256 MiB of 10-byte lines" all 0.9 "$lines10" "$template" -
row lines10-2cpu "256 MiB of 10-byte lines" "$two_cpus" 1.3 "$lines10" "$template" -
row oneline "one line of 1 GiB, no prefix" all 1.0 "$oneline" "$template" -
if [[ " $rows " == *" oneline "* ]]; then
  cmp -s "$oneline" "$out_run" || fail "the 1 GiB line did not come out whole"
fi
row longprefix "prefix 99,999 x 'a' + 'b', 1 MiB line of 'a'" all "<=0.05s" "$aline" \
  "$long_prefix_template" -
row small "a 1 MiB file, whole process" all 2.0 "$small" "$template" -

echo
echo "$(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) processors;" \
  "medians of $reps runs each, alternating with cat and the floor; mawk and sed: median of $tool_reps"
echo "| case | CPUs | search | cat | floor (/ cat) | search / cat | spread | target | peak memory | mawk | GNU sed | held |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
((verdicts == 0)) || echo "$verdicts row(s) missed the target"
