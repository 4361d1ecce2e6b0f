#!/usr/bin/env bash
# The Slurm array job on a one-node Slurm of the test's own (slurmctld and slurmd with a
# configuration, ports, state and spool folders of their own, as root): the array's tasks and the
# join that depends on them give one run's bytes, also with a byte 26 in a middle part. The
# daemons are stopped by their pids.
#   slurm_job_test.sh PROGRAM SCRIPT
set -u
program=$(cd "$(dirname "${1:?usage: slurm_job_test.sh PROGRAM SCRIPT}")" && pwd)/$(basename "$1")
script=$(cd "$(dirname "${2:?usage: slurm_job_test.sh PROGRAM SCRIPT}")" && pwd)/$(basename "$2")
# The daemons run the jobs as their owner, and take a configuration of their own only as root.
if ((EUID != 0)); then
  echo "skipped: a Slurm of its own needs root"
  exit 77
fi
for command in slurmctld slurmd sbatch squeue; do
  command -v $command >/dev/null || { echo "FAIL: no $command (slurmctld, slurmd, slurm-client)"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT
cd "$work" || exit 1
export LC_ALL=C SLURM_CONF=$work/slurm.conf VOTAMBERLIT_CUT=$program
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

node=$(hostname -s)
mkdir state spool parts-big parts-marked
# start PORT: the two daemons on PORT and the next, up once the node is idle; false when they
# did not come up there (a port taken, say), with both stopped again.
start() {
  local port=$1
  # No munge: the daemons and the commands are on this one node, under one configuration.
  cat >slurm.conf <<EOF
ClusterName=votamberlit
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/none
CredType=cred/none
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=10 State=UP
EOF
  slurmctld -D -i >slurmctld.out 2>&1 &
  pids+=($!)
  slurmd -D >slurmd.out 2>&1 &
  pids+=($!)
  for _ in $(seq 75); do
    [[ $(sinfo -h -o %t 2>/dev/null) == idle ]] && return 0
    sleep 0.2
  done
  kill "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  pids=()
  rm -rf state/* spool/*
  return 1
}
started=false
for port in $((41000 + $$ % 20000)) $((43000 + $$ % 20000)) $((45000 + $$ % 20000)); do
  start "$port" && { started=true; break; }
done
$started || { echo "FAIL: the node did not come up: $(tail -n 5 slurmctld.log slurmd.log)"; exit 1; }

T='C:\data\/*\.txt'
for i in $(seq 3000); do
  printf 'C:\\data\\name%d.txt\r\nlone CR\r C:\\data\\x%d.txt\n' "$i" "$i"
done >big.txt
head -c 50000 big.txt >marked.txt
printf 'tail\n\x1aC:\\data\\after.txt\n' >>marked.txt
cat big.txt >>marked.txt

# The commands the documentation gives, with the test's own folders.
for name in big marked; do
  jobs=$(sbatch --parsable --chdir="$work" --array=0-4 "$script" part "$T" "$work/$name.txt" \
    "$work/parts-$name" --lf) || fail "$name: the array was not submitted"
  sbatch --parsable --chdir="$work" --dependency=afterok:"$jobs" "$script" join \
    "$work/cut-$name.txt" "$work/parts-$name" --lf >/dev/null || fail "$name: the join was not submitted"
done
for _ in $(seq 300); do
  [[ -z $(squeue -h 2>/dev/null) ]] && break
  sleep 0.2
done
[[ -n $(squeue -h) ]] && fail "jobs still queued: $(squeue)"
for name in big marked; do
  "$program" -q --lf "$T" $name.txt | cmp -s - cut-$name.txt ||
    fail "$name: the job's result differs from one run: $(cat votamberlit-cut-*.log)"
done

((failures == 0)) || exit 1
echo "ok: the Slurm array job gives one run's bytes"
