#!/usr/bin/env bash
# The checks a change must pass before it is reviewed: every shell script of ours under shellcheck
# (with .shellcheckrc), and every C++ file formatted as .clang-format says. Prints what fails and
# exits 1; exits 0 when all is clean. Usage: scripts/check-style.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0

# Scripts by their ending, and files with no ending whose first line starts a shell (.ci/run).
mapfile -t scripts < <(
  {
    git ls-files '*.sh'
    git ls-files | grep -v '\.[^/]*$' | while IFS= read -r file; do
      head -n 1 "$file" 2>/dev/null | grep -q '^#!.*\<\(ba\)\?sh\>' && echo "$file"
    done
  } | sort -u
)
if ! shellcheck "${scripts[@]}"; then
  echo "shellcheck: findings above, in ${#scripts[@]} scripts"
  status=1
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "clang-format: the files above differ from .clang-format; clang-format -i fixes them"
  status=1
fi

if [[ $status -eq 0 ]]; then
  echo "style: ${#scripts[@]} scripts and ${#sources[@]} C++ files clean"
fi
exit "$status"
