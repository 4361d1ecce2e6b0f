#!/usr/bin/env bash
# The layer check must notice each kind of forbidden include: copies of the sources, each with one
# such include added, must all fail the check, while the untouched copy passes.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=${1:?usage: check_layers_self_test.sh SRC_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  'platform/private_profile.cpp|#include "extraction/search_run.h"'
  'ports/shell.h|#include "platform/file_system.h"'
  'extraction/extraction_rule.cpp|#include "texts/interface_texts.h"'
  'texts/interface_texts.cpp|#include "window/Unit1.h"'
  'extraction/search_run.cpp|#include <QString>'
  'platform/posix/file_system.cpp|#include <windows.h>'
)

status=0
cp -r "$src" "$work/clean"
if ! "$here/check_layers.sh" "$work/clean" >/dev/null; then
  echo "the untouched sources fail the check"
  status=1
fi
for entry in "${cases[@]}"; do
  file=${entry%%|*}
  include=${entry#*|}
  rm -rf "$work/case"
  cp -r "$src" "$work/case"
  printf '%s\n' "$include" >>"$work/case/$file"
  if "$here/check_layers.sh" "$work/case" >/dev/null; then
    echo "not caught: $include in $file"
    status=1
  else
    echo "caught: $include in $file"
  fi
done
exit $status
