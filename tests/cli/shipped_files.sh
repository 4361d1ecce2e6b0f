#!/usr/bin/env bash
# The manual page renders without warnings, and the bash completion completes the options and
# leaves file names to the inputs and the output, as its function answers and as an interactive
# bash on a pseudo-terminal (script) completes a line typed with tabs.
#   shipped_files.sh PACKAGING_CLI_FOLDER
set -u
folder=$(cd "${1:?usage: shipped_files.sh PACKAGING_CLI_FOLDER}" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$folder/votamberlit-cut.1" 2>&1)
  [[ -z $warnings ]] || fail "the manual page: $warnings"
  groff -man -Tutf8 -P-cbou "$folder/votamberlit-cut.1" 2>/dev/null | grep -q 'votamberlit-cut \[OPTION\]' ||
    fail "the manual page renders no synopsis"
else
  echo "skipped: the manual page (no groff)"
fi

# completes WORDS...: the completion's answer for the last word.
completes() {
  bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _votamberlit_cut; printf "%s\n" "${COMPREPLY[@]}"' _ "$folder/votamberlit-cut.bash" "$@"
}
[[ $(completes votamberlit-cut --de) == --delimiter= ]] || fail "--de does not complete"
[[ $(completes votamberlit-cut --app) == --append ]] || fail "--app does not complete"
all=$(completes votamberlit-cut -)
for option in -d --delimiter= -n --numbering -m --marker= -o --output= -a --append --lf --crlf \
  --progress -q --quiet --range= --ranges= -h --help -V --version; do
  grep -qx -- "$option" <<<"$all" || fail "$option is not offered"
done
[[ -z $(completes votamberlit-cut -d '') ]] || fail "a delimiter is offered file names"
[[ -z $(completes votamberlit-cut --range '') ]] || fail "a range is offered file names"
[[ $(cd "$folder" && completes votamberlit-cut -o votamberlit-cut.b) == votamberlit-cut.bash ]] ||
  fail "-o does not complete a file name"
bash --norc --noprofile -c 'source "$1"; complete -p votamberlit-cut' _ "$folder/votamberlit-cut.bash" \
  >/dev/null 2>&1 || fail "no completion registered"

# typed LINE: the arguments a command gets when LINE, its tabs completed by readline, is entered in
# an interactive bash, in a folder of its own, each shown as <ARGUMENT>.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
touch "$work/files/out-file.txt" "$work/files/my list.txt"
cat >"$work/rc" <<EOF
source '$folder/votamberlit-cut.bash'
votamberlit-cut() { printf '<%s>' "\$@" >'$work/got'; }
PS1='$ '
EOF
typed() {
  rm -f "$work/got"
  (cd "$work/files" && printf '%s\nexit\n' "$1" |
    timeout 20 script -qec "bash --rcfile '$work/rc' --noprofile -i" /dev/null >/dev/null 2>&1)
  cat "$work/got" 2>/dev/null
}
tab=$'\t'
typed_rows=(
  "--outp${tab}out-${tab}" '<--output=out-file.txt>'
  "--output=out-${tab}" '<--output=out-file.txt>'
  "--out=out-${tab}" '<--out=out-file.txt>'
  "-o out-${tab}" '<-o><out-file.txt>'
  "T my${tab}" '<T><my list.txt>'
  "--de${tab}x" '<--delimiter=x>'
  "-d out-${tab}" '<-d><out->'
  "--delimiter=out-${tab}" '<--delimiter=out->'
)
for ((i = 0; i < ${#typed_rows[@]}; i += 2)); do
  line="votamberlit-cut ${typed_rows[i]}"
  got=$(typed "$line")
  [[ $got == "${typed_rows[i + 1]}" ]] ||
    fail "typed '${line//$tab/<TAB>}': got '$got', expected '${typed_rows[i + 1]}'"
done

((failures == 0)) || exit 1
echo "manual page and completion fine"
