#!/usr/bin/env bash
# Fails when a source file breaks the layering the design sets: an include of a layer above its
# own, of a front header of the engine from the pipeline below it, of the platform from the engine
# anywhere but the two files that open inputs and results, of one system's folder from outside it,
# of Qt outside the Qt window, or of the Windows headers outside the Windows folders.
# Usage: check_layers.sh SRC_FOLDER
set -u
src=${1:?usage: check_layers.sh SRC_FOLDER}

# The folders of ours each layer may include, itself among them.
declare -A allowed=(
  [ports]="ports"
  [platform]="ports platform"
  [extraction]="ports extraction"
  [texts]="ports platform texts"
  [form]="ports extraction texts form"
  [cli]="ports platform extraction cli"
  [window]="ports platform extraction texts form window"
  [window_win32]="ports platform extraction texts form window_win32"
)
layers=" ${!allowed[*]} "

# The engine's only files that reach the platform: where inputs and the result are opened.
engine_platform_users=" extraction/cut_job.cpp extraction/input_source.cpp "
# The engine's headers above its pipeline, which the pipeline's files may not include.
engine_front=" extraction/cut_lines.h extraction/cut_job.h extraction/input_source.h extraction/search_run.h "

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# Whether the file at `relative` lies in one of the folders of a system's own code, `system`.
in_system_folder() {
  local relative=$1 system=$2
  case $system in
    win32) [[ $relative == platform/win32/* || $relative == window_win32/* ]] ;;
    posix) [[ $relative == platform/posix/* ]] ;;
  esac
}

check_include() {
  local relative=$1 layer=$2 number=$3 quote=$4 header=$5
  local where="$relative:$number"
  if [[ $quote == '"' && $header == */* ]]; then
    local target=${header%%/*}
    if [[ $layers == *" $target "* && " ${allowed[$layer]} " != *" $target "* ]]; then
      if [[ $target != platform || $engine_platform_users != *" $relative "* ]]; then
        fail "$where: $layer includes $header, from a layer it may not use"
      fi
    fi
    if [[ $relative == extraction/pipeline/* && $engine_front == *" $header "* ]]; then
      fail "$where: the pipeline includes $header, which is above it"
    fi
    if [[ $header =~ ^platform/(posix|win32)/ ]] && ! in_system_folder "$relative" "${BASH_REMATCH[1]}"; then
      fail "$where: $header is ${BASH_REMATCH[1]}'s own, outside its folders"
    fi
  fi
  if [[ $header =~ ^Q[A-Za-z]*(/|\.h$|$) && $layer != window ]]; then
    fail "$where: Qt header $header outside src/window"
  fi
  local lower=${header,,}
  lower=${lower##*/}
  if [[ $lower =~ ^(windows|winbase|winuser|winnt|shellapi|shlobj|shlwapi|commctrl|uxtheme|windowsx|wingdi|winerror|fileapi|handleapi|processthreadsapi)\.h$ ]] &&
    ! in_system_folder "$relative" win32; then
    fail "$where: Windows header $header outside platform/win32 and window_win32"
  fi
}

while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  layer=${relative%%/*}
  if [[ -z ${allowed[$layer]+set} ]]; then
    fail "$relative: in no known layer"
    continue
  fi
  number=0
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
    check_include "$relative" "$layer" "$number" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) -print0 | sort -z)

if ((failures > 0)); then
  echo "$failures include(s) break the layering"
  exit 1
fi
echo "every include keeps to its layer"
