#!/usr/bin/env bash
# The layer check must notice each kind of forbidden include: copies of the sources, each with one
# such include added, must all fail the check for that include's reason, while the untouched copy
# passes. Each case is FILE|INCLUDE|WORDS OF THE REASON.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=${1:?usage: check_layers_self_test.sh SRC_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  # An include pointing up a layer.
  'platform/private_profile.cpp|#include "extraction/search_run.h"|may not use'
  'ports/shell.h|#include "platform/file_system.h"|may not use'
  'extraction/extraction_rule.cpp|#include "texts/interface_texts.h"|may not use'
  'texts/interface_texts.cpp|#include "window/Unit1.h"|may not use'
  'cli/cut_run.cpp|#include "form/form.h"|may not use'
  'window/Unit1.cpp|#include "window_win32/Unit1.h"|may not use'
  # The pipeline including the engine's front headers above it.
  'extraction/pipeline/placed_block.h|#include "extraction/cut_lines.h"|above it'
  'extraction/pipeline/look_ahead.cpp|#include "extraction/cut_job.h"|above it'
  # The platform from the engine outside the cut job's and the input source's .cpp files.
  'extraction/input_source.h|#include "platform/input_file.h"|may not use'
  'extraction/cut_job.h|#include "platform/result_file.h"|may not use'
  'extraction/search_run.cpp|#include "platform/file_system.h"|may not use'
  # The platform from the form.
  'form/form.cpp|#include "platform/file_system.h"|may not use'
  # One system's folder from outside it.
  'window/main.cpp|#include "platform/posix/interrupted_calls.h"|outside its folders'
  'platform/posix/file_system.cpp|#include "platform/win32/wide_text.h"|outside its folders'
  # Qt outside window/.
  'extraction/search_run.cpp|#include <QString>|Qt header'
  'form/form.cpp|#include <QtWidgets/QWidget>|Qt header'
  'window_win32/Unit1.cpp|#include <QWidget>|Qt header'
  # The Windows headers outside the Windows folders.
  'platform/posix/file_system.cpp|#include <windows.h>|Windows header'
  'extraction/cut_job.cpp|#include <Windows.h>|Windows header'
  'platform/result_file.cpp|#include <shellapi.h>|Windows header'
)

status=0
cp -r "$src" "$work/clean"
if ! "$here/check_layers.sh" "$work/clean" >/dev/null; then
  echo "the untouched sources fail the check"
  status=1
fi
for entry in "${cases[@]}"; do
  IFS='|' read -r file include reason <<<"$entry"
  rm -rf "$work/case"
  cp -r "$src" "$work/case"
  printf '%s\n' "$include" >>"$work/case/$file"
  if output=$("$here/check_layers.sh" "$work/case"); then
    echo "not caught: $include in $file"
    status=1
  elif [[ $output != *"$file:"*"$reason"* ]]; then
    echo "caught for another reason: $include in $file: $output"
    status=1
  else
    echo "caught: $include in $file"
  fi
done
exit $status
