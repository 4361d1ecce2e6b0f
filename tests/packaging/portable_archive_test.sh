#!/usr/bin/env bash
# The portable archive: its votamberlit-cut asks nothing of the system's C library (statically
# linked), so that it starts on nodes far older than the build machine, and cuts there as the
# build's own does; its votamberlit-dask sits beside it.
# Usage: portable_archive_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack could not make the archive"; }
archive=$(find "$work/out" -maxdepth 1 -name 'votamberlit-*-linux-*.tar.gz' | head -n 1)
[[ -n $archive ]] || fail "no archive was made"
tar -xzf "$archive" -C "$work"
tool=$(find "$work" -path '*/bin/votamberlit-cut' | head -n 1)
[[ -x $tool ]] || fail "no bin/votamberlit-cut in the archive"
[[ -x $(dirname "$tool")/votamberlit-dask ]] || fail "no bin/votamberlit-dask beside it"

# No C library version asked for, or none newer than 2.17 (2012).
if objdump -p "$tool" | grep -q NEEDED; then
  newest=$(objdump -T "$tool" | grep -o 'GLIBC_[0-9.]*' | sort -V | tail -n 1)
  [[ $(printf '%s\n' "$newest" GLIBC_2.17 | sort -V | tail -n 1) == GLIBC_2.17 ]] ||
    fail "the archive's votamberlit-cut needs $newest"
fi
printf 'C:\\data\\notes.txt\r\n' >"$work/in.txt"
[[ $("$tool" --lf 'C:\data\/*\.txt' "$work/in.txt") == notes ]] || fail "the archive's tool does not cut"
echo "ok: the archive's votamberlit-cut is static and cuts"
