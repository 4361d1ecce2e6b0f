#!/usr/bin/env bash
# A 2 GiB file cut in 8 byte ranges, by 4 local processes and by the Dask driver on a local
# scheduler with 4 workers, against one run of the whole file; each way's output is checked
# against the one run's first. Prints the median wall time of each way and, for the local
# processes, how long each part took (they read their own ranges). Never run as a test.
#   range_rows.sh BUILD_DIR
# BENCH_REPS (default 3) runs of each; the file is kept in bench/data, the parts beside it.
set -u
build_dir=${1:?usage: range_rows.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
data_dir=$here/data
reps=${BENCH_REPS:-3}
template='C:\data\/*\.txt'
generator=$build_dir/bench/generate_lines
program=$(cd "$build_dir/src/cli" && pwd)/votamberlit-cut
driver=$here/../packaging/cluster/votamberlit-dask
fail() {
  echo "bench: $*" >&2
  exit 1
}
[[ -x $generator && -x $program ]] || fail "$generator or $program missing: build $build_dir first"

export LC_ALL=C
mkdir -p "$data_dir"
input=$data_dir/lines60-2G.txt
one=$data_dir/out-range-one.txt
parts=$data_dir/range-parts
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$one" "$parts" "$data_dir/dask-bench"
}
trap stop EXIT
if [[ ! -f $input || $(stat -c %s "$input") -ne 2147483648 ]]; then
  echo "generating $input ..."
  "$generator" "$input" 2147483648 >/dev/null
fi
size=$(stat -c %s "$input")

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.0f ms", n / 1e6 }'; }
rate() { awk -v n="$1" -v b="$size" 'BEGIN { printf "%.2f GB/s", b / n }'; }
now() { date +%s%N; }

# One run of the whole file, the reference.
cat "$input" >/dev/null
"$program" -q "$template" "$input" >"$one"
one_times=()
for ((rep = 1; rep <= reps; rep++)); do
  start=$(now)
  "$program" -q "$template" "$input" >/dev/null
  one_times+=($(($(now) - start)))
done

# 8 ranges by 4 processes at a time, each writing its part (to /dev/null when timed, as the one
# run does); the parts' own times are kept.
mapfile -t ranges < <("$program" --ranges=8 "$input")
local_parts() {
  local to=$1
  rm -rf "$parts"
  mkdir -p "$parts"
  # shellcheck disable=SC2016 # the child shell's own $, set there
  printf '%s\n' "${ranges[@]}" | xargs -P 4 -I{} bash -c '
    start=$(date +%s%N)
    out=/dev/null
    [[ $6 == files ]] && out=$5/part-$3
    "$1" -q --range="$3" "$2" "$4" >"$out"
    status=$?
    echo $(($(date +%s%N) - start)) >"$5/time-$3"
    [[ $status == 0 || $status == 3 ]]' _ "$program" "$template" {} "$input" "$parts" "$to"
}
local_parts files || fail "a local part failed"
for range in "${ranges[@]}"; do cat "$parts/part-$range"; done | cmp -s - "$one" ||
  fail "the local parts differ from one run"
local_times=()
part_times=()
for ((rep = 1; rep <= reps; rep++)); do
  start=$(now)
  local_parts null
  local_times+=($(($(now) - start)))
  for range in "${ranges[@]}"; do part_times+=("$(cat "$parts/time-$range")"); done
done

# The Dask driver, on a scheduler and 4 workers on this machine.
dask_times=()
if command -v dask-scheduler >/dev/null; then
  mkdir -p "$data_dir/dask-bench"
  dask-scheduler --host 127.0.0.1 --port 0 --dashboard-address :0 \
    >"$data_dir/dask-bench/scheduler.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    grep -q "Scheduler at" "$data_dir/dask-bench/scheduler.log" && break
    sleep 0.1
  done
  scheduler=$(grep -o 'Scheduler at: *tcp://[0-9.:]*' "$data_dir/dask-bench/scheduler.log" |
    grep -o 'tcp://.*' | head -n 1)
  [[ -n $scheduler ]] || fail "the scheduler did not start"
  for worker in 1 2 3 4; do
    dask-worker "$scheduler" --host 127.0.0.1 --nthreads 1 --no-nanny \
      --dashboard-address :0 --local-directory "$data_dir/dask-bench/$worker" \
      >"$data_dir/dask-bench/worker-$worker.log" 2>&1 &
    pids+=($!)
  done
  for worker in 1 2 3 4; do
    for _ in $(seq 300); do
      grep -q "Registered to" "$data_dir/dask-bench/worker-$worker.log" && break
      sleep 0.1
    done
  done
  dask() {
    "$driver" --tool "$program" --scheduler "$scheduler" --parts 8 "$template" "$input"
  }
  dask | cmp -s - "$one" || fail "the Dask driver's output differs from one run"
  for ((rep = 1; rep <= reps; rep++)); do
    start=$(now)
    dask >/dev/null
    dask_times+=($(($(now) - start)))
  done
fi

one_ns=$(median "${one_times[@]}")
echo
echo "2 GiB of 60-byte lines, median of $reps, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg):"
printf '%-46s %10s %12s\n' "one run, to /dev/null" "$(ms "$one_ns")" "$(rate "$one_ns")"
local_ns=$(median "${local_times[@]}")
printf '%-46s %10s %12s   %.2f x one run\n' "8 ranges by 4 processes, to /dev/null" \
  "$(ms "$local_ns")" "$(rate "$local_ns")" "$(awk -v a="$local_ns" -v b="$one_ns" 'BEGIN { print a / b }')"
mapfile -t sorted < <(printf '%s\n' "${part_times[@]}" | sort -n)
printf '%-46s %10s, median %s, longest %s\n' "  each part (256 MiB, its range read by itself)" \
  "shortest $(ms "${sorted[0]}")" "$(ms "$(median "${part_times[@]}")")" "$(ms "${sorted[-1]}")"
if ((${#dask_times[@]})); then
  dask_ns=$(median "${dask_times[@]}")
  printf '%-46s %10s %12s   %.2f x one run\n' "8 ranges by the Dask driver, 4 workers" \
    "$(ms "$dask_ns")" "$(rate "$dask_ns")" "$(awk -v a="$dask_ns" -v b="$one_ns" 'BEGIN { print a / b }')"
else
  echo "the Dask driver: not run (no dask-scheduler; install python3-distributed)"
fi
