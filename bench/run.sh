#!/usr/bin/env bash
# Times a whole search run on a large file side by side with `cat in > out` (the floor: reading and
# writing the bytes, nothing else) and with GNU sed doing the same cut, and prints wall times, ratios
# and peak memory. Run it by hand on a quiet machine; it takes about two minutes.
#
# Usage: bench/run.sh BUILD_DIR
# Environment: BENCH_SIZE (bytes, default 1 GiB), BENCH_REPS (default 5), BENCH_SED_REPS (default 1).
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
data_dir=$here/data
size=${BENCH_SIZE:-1073741824}
reps=${BENCH_REPS:-5}
sed_reps=${BENCH_SED_REPS:-1}
template='C:\data\/*\.txt'

generator=$build_dir/bench/generate_lines
driver=$build_dir/bench/run_search_driver

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $generator && -x $driver ]] ||
  fail "$generator or $driver missing: build $build_dir first (Google Benchmark must be installed)"
[[ -x /usr/bin/time ]] || fail "/usr/bin/time missing: apt-get install -y time"
sed --version 2>/dev/null | grep -q 'GNU sed' || fail "GNU sed needed"

# Bytes, not characters: the data hold Windows-1252 names, and sed would be slower still in UTF-8.
export LC_ALL=C

mkdir -p "$data_dir"
input=$data_dir/lines-$size.txt
out_cat=$data_dir/out-cat.txt
out_driver=$data_dir/out-driver.txt
out_sed=$data_dir/out-sed.txt
time_log=$data_dir/time.log
trap 'rm -f "$out_cat" "$out_driver" "$out_sed" "$time_log"' EXIT

# The data are deterministic, so a file of the right size is the right file.
if [[ ! -f $input || $(stat -c %s "$input") -ne $size ]]; then
  echo "generating $input ..."
  "$generator" "$input" "$size"
fi
echo "warming the page cache ..."
cat "$input" >/dev/null

# The same cut as the template: drop CRs (a CR before LF is part of the line end, any other one is
# dropped from the line), cut through the first 'C:\data\', then cut at the first '.txt' after it,
# and end every line in CR LF. A newline can never be in sed's pattern space, so it marks the first
# occurrence safely where a plain greedy match would find the last.
sed_script='s/\r//g; s/C:\\data\\/\n/; s/^[^\n]*\n//; s/\.txt/\n/; s/\n.*$//; s/$/\r/'

best_ns=0
median_ns=0
peak_kib=0

# measure NAME REPS RESULT STDOUT COMMAND...: runs COMMAND REPS times with stdout to STDOUT, each
# time with RESULT removed first and no dirty pages left from the run before, and sets the median
# and best wall time and the highest peak resident set. The median is what gets compared: writing a
# gigabyte into the page cache now and then takes twice as long for reasons outside the program.
measure() {
  local name=$1 count=$2 result=$3 stdout=$4
  shift 4
  local times=()
  peak_kib=0
  local rep start end elapsed rss
  for ((rep = 1; rep <= count; rep++)); do
    rm -f "$result"
    sync
    start=$(date +%s%N)
    if ! /usr/bin/time -v -o "$time_log" "$@" >"$stdout"; then
      cat "$time_log" >&2
      fail "$name failed"
    fi
    end=$(date +%s%N)
    elapsed=$((end - start))
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$time_log")
    printf '  %-6s run %d: %6.3f s, %7.1f MiB peak\n' "$name" $((rep + ${rep_offset:-0})) \
      "$(awk -v n="$elapsed" 'BEGIN {print n / 1e9}')" "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
    times+=("$elapsed")
    if ((rss > peak_kib)); then peak_kib=$rss; fi
  done
  mapfile -t times < <(printf '%s\n' "${times[@]}" | sort -n)
  best_ns=${times[0]}
  median_ns=${times[$((count / 2))]}
}

echo "timing ($reps runs each, sed $sed_reps) on $(nproc) CPUs ..."
# GNU cat copies with copy_file_range, inside the kernel, so it is a floor no program that reads
# the bytes into its own memory can reach.
measure cat "$reps" "$out_cat" "$out_cat" cat "$input"
cat_ns=$median_ns cat_best=$best_ns cat_kib=$peak_kib
# The driver writes the result itself; its stdout stays empty.
measure driver "$reps" "$out_driver" /dev/null "$driver" "$input" "$out_driver" "$template"
driver_ns=$median_ns driver_best=$best_ns driver_kib=$peak_kib

measure sed 1 "$out_sed" "$out_sed" sed -e "$sed_script" "$input"
sed_ns=$best_ns sed_kib=$peak_kib
if ! cmp_out=$(cmp "$out_driver" "$out_sed" 2>&1); then
  echo "bench: MISMATCH between the driver's result and sed's: $cmp_out" >&2
  line=$(sed -n 's/.* line \([0-9]*\).*/\1/p' <<<"$cmp_out")
  if [[ -n $line ]]; then
    echo "  input  line $line: $(sed -n "${line}{p;q}" "$input" | cat -A)" >&2
    echo "  driver line $line: $(sed -n "${line}{p;q}" "$out_driver" | cat -A)" >&2
    echo "  sed    line $line: $(sed -n "${line}{p;q}" "$out_sed" | cat -A)" >&2
  fi
  exit 1
fi
echo "  driver and sed results are byte-identical ($(stat -c %s "$out_driver") bytes)"
if ((sed_reps > 1)); then
  rep_offset=1 measure sed $((sed_reps - 1)) "$out_sed" "$out_sed" sed -e "$sed_script" "$input"
  if ((best_ns < sed_ns)); then sed_ns=$best_ns; fi
  if ((peak_kib > sed_kib)); then sed_kib=$peak_kib; fi
fi

longest=$(awk '{ if (length($0) > n) n = length($0) } END {print n}' "$input")
awk -v size="$size" -v longest="$longest" -v reps="$reps" -v sed_reps="$sed_reps" \
  -v c="$cat_ns" -v cb="$cat_best" -v d="$driver_ns" -v db="$driver_best" -v s="$sed_ns" \
  -v ck="$cat_kib" -v dk="$driver_kib" -v sk="$sed_kib" 'BEGIN {
  mib = 1024 * 1024
  printf "\n%d MiB input, longest line %d bytes, template C:\\data\\/*\\.txt\n", size / mib, longest
  printf "wall times: median of %d runs (best in brackets); sed: best of %d\n", reps, sed_reps
  printf "%-8s %9s %9s %8s %12s\n", "", "wall (s)", "(best)", "MiB/s", "peak RSS"
  printf "%-8s %9.3f %9.3f %8.0f %8.1f MiB\n", "cat", c / 1e9, cb / 1e9, size / mib / (c / 1e9), ck / 1024
  printf "%-8s %9.3f %9.3f %8.0f %8.1f MiB\n", "driver", d / 1e9, db / 1e9, size / mib / (d / 1e9), dk / 1024
  printf "%-8s %9.3f %9s %8.0f %8.1f MiB\n", "sed", s / 1e9, "", size / mib / (s / 1e9), sk / 1024
  printf "\ndriver / cat = %.2f  (target <= 1.5, stretch 1.2)\n", d / c
  printf "sed / driver = %.1f  (target >= 30)\n", s / d
  printf "driver peak  = %.1f MiB  (target <= 64 MiB plus the longest line)\n", dk / 1024
}'
