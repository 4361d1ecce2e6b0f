#!/usr/bin/env bash
# GNU parallel cuts a file's parts on another host over ssh, as the README's recipes do, and the
# joined parts are one run's bytes: the host is an sshd of the test's own on loopback, with its own
# port, configuration and keys, made for the test and stopped (by its pid) when it ends. The
# parts are handed out both ways: piped to the host (--pipepart), and as byte ranges that the host
# reads itself from storage both sides see, the end mark included.
#   ssh_parallel_test.sh PROGRAM
set -u
program=$(cd "$(dirname "${1:?usage: ssh_parallel_test.sh PROGRAM}")" && pwd)/$(basename "$1")
# sshd takes its keys and privilege separation as root only.
if ((EUID != 0)); then
  echo "skipped: sshd of its own needs root"
  exit 77
fi
sshd=/usr/sbin/sshd
[[ -x $sshd ]] || { echo "FAIL: no $sshd (openssh-server)"; exit 1; }

work=$(mktemp -d)
sshd_pid=
stop() {
  [[ -n $sshd_pid ]] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
cd "$work" || exit 1
export LC_ALL=C HOME=$work
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

ssh-keygen -q -t ed25519 -N '' -f host_key || exit 1
ssh-keygen -q -t ed25519 -N '' -f user_key || exit 1
cp user_key.pub authorized_keys
chmod 600 authorized_keys
# sshd insists on its privilege separation folder.
mkdir -p /run/sshd
# A free port: the first of a few that sshd can listen on.
for port in $((20000 + $$ % 20000)) $((20001 + $$ % 20000)) $((20002 + $$ % 20000)); do
  cat >sshd_config <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
EOF
  "$sshd" -D -e -f "$work/sshd_config" 2>sshd.log &
  sshd_pid=$!
  for _ in $(seq 50); do
    grep -q "Server listening" sshd.log && break
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "Server listening" sshd.log && break
  kill "$sshd_pid" 2>/dev/null
  wait "$sshd_pid" 2>/dev/null
  sshd_pid=
done
[[ -n $sshd_pid ]] || { echo "FAIL: sshd did not start: $(cat sshd.log)"; exit 1; }
cat >ssh_config <<EOF
Host node1
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
  LogLevel ERROR
EOF
ssh=(ssh -F "$work/ssh_config")
[[ $("${ssh[@]}" node1 echo reached) == reached ]] || fail "ssh to the test's sshd: $(cat sshd.log)"

# Lines of many shapes, CR LF and LF, with a line longer than a part, and a byte 26 near the end.
T='C:\data\/*\.txt'
for i in $(seq 4000); do
  printf 'C:\\data\\name%d.txt\r\nother %d\nC:\\data\\x%d.txt' "$i" "$i" "$i"
  ((i % 1000 == 0)) && head -c 70000 /dev/zero | tr '\0' 'L'
  printf '\n'
done >big.txt
cp big.txt marked.txt
printf '\x1aC:\\data\\after.txt\n' >>marked.txt
cat big.txt >>marked.txt
"$program" -q "$T" big.txt >one_run.txt || fail "one run of big.txt"
# The ranges' results are written with -o, whose lines end in CR LF wherever it runs.
"$program" -q -o one_result.txt "$T" big.txt || fail "one run of big.txt"
"$program" -q -o one_result_marked.txt "$T" marked.txt || fail "one run of marked.txt"

# The README's --pipepart recipe, the parts piped to the host and cut there.
parallel --will-cite --ssh "${ssh[*]}" -S node1 -q --pipepart -a big.txt --block 64k -k \
  "$program" "$T" >piped.txt 2>parallel.log || fail "parallel --pipepart -S: $(cat parallel.log)"
cmp -s piped.txt one_run.txt || fail "--pipepart over ssh differs from one run"

# The README's ranges recipe: the host reads each range itself from storage both sides see. A
# part that meets the end mark (status 3) ends its output with a byte 26, which the joining run
# stops at, and a failed part stops the job; the parts are joined through one more run, whose
# template keeps every cut line as it is.
# ranges PLANNED CUT [PARALLEL OPTION]...: the ranges of PLANNED, each cut of CUT.
ranges() {
  local planned=$work/$1 cut=$work/$2
  shift 2
  "$program" --ranges=8 "$planned" |
    parallel --will-cite "$@" -k --halt now,fail=1 \
      "$program -q --range={} '$T' $cut; s=\$?; [ \$s = 3 ] && printf '\32' && s=0; exit \$s" \
      >parts.txt 2>parallel.log &&
    "$program" -o ranged.txt "/*\\" parts.txt
}
for hosts in "over ssh" "on this machine"; do
  options=()
  [[ $hosts == "over ssh" ]] && options=(--ssh "${ssh[*]}" -S node1)
  for file in big.txt marked.txt; do
    expected=one_result.txt
    [[ $file == marked.txt ]] && expected=one_result_marked.txt
    ranges $file $file "${options[@]}" || fail "ranges of $file $hosts: status $?: $(cat parallel.log)"
    cmp -s ranged.txt $expected || fail "ranges of $file $hosts differ from one run"
  done
  # A part that fails (its file is not there) stops the job, and the result is not touched.
  printf 'kept\r\n' >ranged.txt
  ranges big.txt missing.txt "${options[@]}" && fail "a failed part $hosts was reported as success"
  [[ $(cat ranged.txt) == $'kept\r' ]] || fail "a failed part $hosts changed the result"
done
((failures == 0)) || exit 1
echo "ok: --pipepart and ranges over ssh give one run's bytes"
