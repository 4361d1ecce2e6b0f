#!/usr/bin/env bash
# votamberlit-dask on a Dask cluster of the test's own: a scheduler and two workers, each a
# process of its own on a host of its own (a network namespace with its own address, joined by a
# bridge) where the system lets the test make them, else on 127.0.0.1. The driver's output, to
# standard output and through -o, is one run's bytes, also when a byte 26 ends the input in a
# middle part; a failed part leaves -o's file as it was. Everything the test started is stopped by
# its pid, and the namespaces and the bridge are removed.
#   dask_driver_test.sh PROGRAM DRIVER
set -u
program=$(cd "$(dirname "${1:?usage: dask_driver_test.sh PROGRAM DRIVER}")" && pwd)/$(basename "$1")
driver=$(cd "$(dirname "${2:?usage: dask_driver_test.sh PROGRAM DRIVER}")" && pwd)/$(basename "$2")
for command in dask-scheduler dask-worker; do
  command -v $command >/dev/null || { echo "FAIL: no $command (python3-distributed)"; exit 1; }
done

work=$(mktemp -d)
tag=vtd$(($$ % 100000))
pids=()
namespaces=()
bridge=
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  # A veth pair goes with either end; its namespace's end would go only once the kernel has
  # cleaned the namespace up, later.
  for namespace in "${namespaces[@]}"; do
    ip link delete "$namespace" 2>/dev/null
    ip netns delete "$namespace" 2>/dev/null
  done
  [[ -n $bridge ]] && ip link delete "$bridge" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
cd "$work" || exit 1
export LC_ALL=C HOME=$work DASK_TEMPORARY_DIRECTORY=$work
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Hosts: three namespaces on a bridge of their own, 10.213.N.0/24; on 127.0.0.1 without them.
subnet=10.213.$(($$ % 250 + 1))
hosts() {
  ip link add "$bridge" type bridge || return 1
  ip addr add "$subnet.1/24" dev "$bridge" && ip link set "$bridge" up || return 1
  local i
  for i in 2 3 4; do
    local namespace=$tag-$i
    ip netns add "$namespace" || return 1
    namespaces+=("$namespace")
    ip link add "$tag-$i" type veth peer name eth0 netns "$namespace" || return 1
    ip link set "$tag-$i" master "$bridge" && ip link set "$tag-$i" up || return 1
    ip -n "$namespace" addr add "$subnet.$i/24" dev eth0 || return 1
    ip -n "$namespace" link set eth0 up && ip -n "$namespace" link set lo up || return 1
  done
}
bridge=$tag-br
if ((EUID == 0)) && hosts 2>netns.log; then
  # Run in the background, each becomes the process whose pid is kept.
  on() { local host=$1; shift; exec ip netns exec "$tag-$host" "$@"; }
  address() { echo "$subnet.$1"; }
  echo "hosts: network namespaces $subnet.2 (scheduler), .3 and .4 (workers)"
else
  echo "hosts: 127.0.0.1 (no network namespaces here: $(head -n 1 netns.log))"
  for namespace in "${namespaces[@]}"; do ip netns delete "$namespace" 2>/dev/null; done
  namespaces=()
  ip link delete "$bridge" 2>/dev/null
  bridge=
  on() { shift; exec "$@"; }
  address() { echo 127.0.0.1; }
fi

# Waits until `log` says `text`, while `pid` lives.
await() {
  local log=$1 text=$2 pid=$3
  for _ in $(seq 300); do
    grep -q "$text" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: not started: $(tail -n 5 "$log")"
  exit 1
}

# A port the system picks, which the scheduler then tells.
on 2 dask-scheduler --host "$(address 2)" --port 0 --dashboard-address :0 \
  >scheduler.log 2>&1 &
pids+=($!)
await scheduler.log "Scheduler at" "${pids[-1]}"
scheduler=$(grep -o 'Scheduler at: *tcp://[0-9.:]*' scheduler.log | grep -o 'tcp://.*' | head -n 1)
[[ -n $scheduler ]] || { echo "FAIL: no scheduler address in: $(cat scheduler.log)"; exit 1; }
for host in 3 4; do
  on $host dask-worker "$scheduler" --host "$(address $host)" --nthreads 2 --no-nanny \
    --dashboard-address :0 --local-directory "$work/worker-$host" >worker-$host.log 2>&1 &
  pids+=($!)
  await worker-$host.log "Registered to" "${pids[-1]}"
done

T='C:\data\/*\.txt'
for i in $(seq 3000); do
  printf 'C:\\data\\name%d.txt\r\nlone CR\r C:\\data\\x%d.txt\n' "$i" "$i"
  ((i % 1000 == 0)) && head -c 70000 /dev/zero | tr '\0' 'L' && printf '\n'
done >big.txt
head -c 100000 big.txt >marked.txt
printf 'tail\n\x1aC:\\data\\after.txt\n' >>marked.txt
cat big.txt >>marked.txt

for file in big.txt marked.txt; do
  for lf in "" --lf; do
    what="$file${lf:+ $lf}"
    "$program" -q $lf "$T" "$file" >one_run.txt
    "$driver" --tool "$program" --scheduler "$scheduler" --parts 7 $lf "$T" "$work/$file" \
      >dask.txt 2>dask.log || fail "$what: status $?: $(cat dask.log)"
    cmp -s dask.txt one_run.txt || fail "$what: standard output differs from one run"
    printf 'kept\r\n' >result.txt
    "$driver" --tool "$program" --scheduler "$scheduler" --parts 5 $lf -o result.txt -a "$T" \
      "$work/$file" 2>dask.log || fail "$what -o -a: status $?: $(cat dask.log)"
    printf 'kept\r\n' >one_result.txt
    "$program" -q $lf -a -o one_result.txt "$T" "$file"
    cmp -s one_result.txt result.txt || fail "$what: -o -a differs from one run's"
  done
done

# A part that fails (here every part but the first: a tool that cannot read them) leaves the
# result as it was.
cat >failing-tool <<END
#!/bin/sh
case "\$*" in *--range=0-*|*--ranges=*) exec "$program" "\$@" ;; *--range=*) exit 1 ;; esac
exec "$program" "\$@"
END
chmod +x failing-tool
printf 'kept\r\n' >result.txt
"$driver" --tool "$work/failing-tool" --scheduler "$scheduler" --parts 4 -o result.txt "$T" \
  "$work/big.txt" 2>dask.log && fail "a failed part was reported as success"
[[ $(cat result.txt) == $'kept\r' ]] || fail "a failed part changed the result"
"$driver" --help | grep -q -- '--scheduler ADDRESS' || fail "--help shows no usage"

# Every process the test started is still the one it started, and goes when it is stopped.
for pid in "${pids[@]}"; do
  [[ $(ps -o args= -p "$pid") == *dask* ]] || fail "process $pid is not the service started"
done

((failures == 0)) || exit 1
echo "ok: the Dask driver gives one run's bytes"
