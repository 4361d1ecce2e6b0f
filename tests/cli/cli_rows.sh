#!/usr/bin/env bash
# The table of votamberlit-cut's invocations: each row runs the program with its arguments,
# standard input and files, and compares its whole standard output, its standard error and its
# exit status with what the row expects, and where a row says so, a file's whole content after it.
# Rows marked "posix" need what only a POSIX system has (/dev/full, signals, GNU parallel) and are
# left out when the program runs under an emulator such as wine.
#
# Usage: cli_rows.sh [--runner COMMAND... --] PROGRAM
set -u
runner=()
if [[ ${1:-} == --runner ]]; then
  shift
  while [[ $# -gt 0 && $1 != -- ]]; do
    runner+=("$1")
    shift
  done
  shift
fi
program=${1:?usage: cli_rows.sh [--runner COMMAND... --] PROGRAM}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
emulated=$((${#runner[@]} > 0))

# The rows' files live in a folder of their own, and what the program printed beside it, in the
# same temporary folder: never in the folder above, which other runs share.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files" || exit 1
export LC_ALL=C

failures=0
skipped=()
fail() {
  echo "FAIL $row_name: $*"
  failures=$((failures + 1))
}

# Shows a file's bytes so that a difference can be seen, CRs and all.
show() { od -An -c "$1" | head -n 20; }

T='C:\data\/*\.txt'

# Fixtures, made afresh before every row: its files may change them.
fixtures() {
  rm -rf -- ./*
  printf 'C:\\data\\notes.txt\r\nno prefix here.txt\n.txt C:\\data\\a.txt\nabc\x1adef\nnot read\n' >in.txt
  printf 'C:\\data\\b.txt\n' >second.txt
  printf 'keep\r\n' >out.txt
  mkdir folder
}

# row NAME [posix] STATUS STDOUT STDERR STDIN -- ARGUMENTS...
#   STDOUT, STDERR: printf formats of the whole expected output; STDIN: "none", "closed", "file:FORMAT"
#   (a file redirected to it) or "pipe:FORMAT". Files to check afterwards are set in `expect_files`
#   before the row, as PATH FORMAT pairs; `setup`, when set, is run after the fixtures.
expect_files=()
setup=
row() {
  row_name=$1
  shift
  local posix=0
  if [[ $1 == posix ]]; then
    posix=1
    shift
  fi
  local status=$1 stdout=$2 stderr=$3 stdin=$4
  shift 4
  [[ $1 == -- ]] && shift
  local files=("${expect_files[@]}") before=$setup
  expect_files=()
  setup=
  if ((posix && emulated)); then
    skipped+=("$row_name")
    return
  fi
  fixtures
  [[ -n $before ]] && eval "$before"
  local got
  case $stdin in
    none) "${runner[@]}" "$program" "$@" </dev/null >../stdout 2>../stderr ;;
    closed) "${runner[@]}" "$program" "$@" <&- >../stdout 2>../stderr ;;
    file:*)
      printf '%b' "${stdin#file:}" >../stdin
      "${runner[@]}" "$program" "$@" <../stdin >../stdout 2>../stderr
      ;;
    pipe:*) printf '%b' "${stdin#pipe:}" | "${runner[@]}" "$program" "$@" >../stdout 2>../stderr ;;
  esac
  got=$?
  compare "$got" "$status" "$stdout" "$stderr" "${files[@]}"
}

# compare GOT_STATUS STATUS STDOUT STDERR [PATH FORMAT]...
compare() {
  local got=$1 status=$2 stdout=$3 stderr=$4
  shift 4
  [[ $got == "$status" ]] || fail "exit status $got, expected $status"
  printf '%b' "$stdout" >../expected
  cmp -s ../stdout ../expected || {
    fail "standard output differs:"
    show ../stdout
    echo "  expected:"
    show ../expected
  }
  printf '%b' "$stderr" >../expected
  cmp -s ../stderr ../expected || {
    fail "standard error differs:"
    cat ../stderr
    echo "  expected:"
    cat ../expected
  }
  while [[ $# -ge 2 ]]; do
    printf '%b' "$2" >../expected
    cmp -s "$1" ../expected || {
      fail "$1 differs:"
      show "$1"
      echo "  expected:"
      show ../expected
    }
    shift 2
  done
}

# Standard output's lines end as the system's own tools end theirs; the file -o writes is the
# window's result file, whose lines end in CR LF.
if ((emulated)); then nl='\r\n'; else nl='\n'; fi
cut_of_in="notes${nl}no prefix here${nl}a${nl}abc${nl}"
cut_of_in_crlf='notes\r\nno prefix here\r\na\r\nabc\r\n'
cut_of_in_lf='notes\nno prefix here\na\nabc\n'
usage='Usage: votamberlit-cut [OPTION]... TEMPLATE [INPUT]...\nTry '"'"'votamberlit-cut --help'"'"' for more information.\n'

# The cut itself, as the window's search makes it.
row "a file" 0 "$cut_of_in" '' none -- "$T" in.txt
row "a file redirected to the standard input" 0 "$cut_of_in" '' file:'C:\\data\\notes.txt\r\nno prefix here.txt\n.txt C:\\data\\a.txt\nabc\x1adef\n' -- "$T"
row "a pipe" 0 "notes${nl}x${nl}" '' pipe:'C:\\data\\notes.txt\nC:\\data\\x.txt' -- "$T"
row "- names the standard input among files" 0 "b${nl}notes${nl}b${nl}" '' pipe:'C:\\data\\notes.txt\n' -- "$T" second.txt - second.txt
row "line ends: CR LF, LF, a lone CR dropped" 0 'a\r\n\r\nbc\r\n' '' file:'a\r\n\nb\rc' -- --crlf "/*\\"
row "byte 26 ends each input alone" 0 "${cut_of_in}b${nl}" '' none -- "$T" in.txt second.txt
row "NUL bytes belong to the line" 0 "a\\0b${nl}" '' file:'xa\0b;\n' -- 'x/*\;'
row "no line matched: status 0" 0 "plain${nl}" '' file:'plain\n' -- 'x/*\y'
row "an empty input" 0 '' '' file:'' -- "$T"
row "--lf: LF line ends" 0 "$cut_of_in_lf" '' none -- --lf "$T" in.txt
row "--lf: CR LF, LF, a lone CR and an unended last line all end in LF" 0 'a\n\nbc\nd\n' '' file:'a\r\n\nb\rc\r\nd' -- --lf "/*\\"
row "--crlf: CR LF line ends on standard output" 0 "$cut_of_in_crlf" '' none -- --crlf "$T" in.txt
row "--lf and --crlf: the last one given counts" 0 "$cut_of_in_lf" '' none -- --crlf --lf "$T" in.txt
row "-d" 0 "Y${nl}" '' file:'xaYbz\n' -- -d '|' 'a|b'
row "--delimiter=" 0 "Y${nl}" '' file:'xaYbz\n' -- --delimiter='|' 'a|b'
row "-n strips leading markers" 0 "abc${nl}" '' file:'1. abc;\n' -- -n '%n. /*\;'
row "the marker is plain text without -n" 0 "1. abc${nl}" '' file:'1. abc;\n' -- '%n. /*\;'
row "-m with -n" 0 "abc${nl}" '' file:'1. abc;\n' -- -n -m '#' '#. /*\;'
row "bundled short options and a value attached" 0 'Y\n' '' file:'xaYbz\r\n' -- -nqd'|' --lf 'a|b'
row "options after operands" 0 'b\n' '' none -- "$T" second.txt --lf
row "-- ends the options" 0 "x${nl}" '' file:'-ax-b\n' -- -- '-a/*\-b'
row "--quiet and --progress: the last one given counts" 0 "$cut_of_in" '' none -- --progress -q "$T" in.txt
# A backslash missing before the delimiter: the rule reads the template as the window does, and
# the tool says so once, however many inputs it cuts.
no_delimiter="votamberlit-cut: warning: no delimiter '/*\\\\' in the template: it is read as a suffix, as the window reads it\n"
row "a template without the delimiter: one warning, and the run goes on" 0 "C:\\\\data\\\\b.txt${nl}C:\\\\data\\\\b.txt${nl}" "$no_delimiter" none -- 'C:\data\/*.txt' second.txt second.txt
row "an empty delimiter is never found" 0 "abc${nl}" "votamberlit-cut: warning: no delimiter '' in the template: it is read as a suffix, as the window reads it\n" file:'abc\n' -- -d '' 'x'

# Writing a file.
expect_files=(out.txt "$cut_of_in_crlf")
row "-o replaces the file" 0 '' '' none -- -o out.txt "$T" in.txt
expect_files=(out.txt "keep\r\n$cut_of_in_crlf")
row "-a -o appends" 0 '' '' none -- -a -o out.txt "$T" in.txt
expect_files=(new.txt 'b\r\n')
row "-o creates the file" 0 '' '' none -- "$T" second.txt --output=new.txt
expect_files=(out.txt "$cut_of_in_lf")
row "-o with --lf" 0 '' '' none -- --lf -o out.txt "$T" in.txt
expect_files=(in.txt "$cut_of_in_crlf")
row "-o on the input itself replaces it by its cut" 0 '' '' none -- -o in.txt "$T" in.txt
expect_files=(second.txt 'C:\\data\\b.txt\nb\r\n')
row "-a -o on the input itself appends its cut to what was there" 0 '' '' none -- -a -o second.txt "$T" second.txt
setup='ln in.txt link.txt'
expect_files=(in.txt "$cut_of_in_crlf" link.txt "$cut_of_in_crlf")
row "-o on an input with two names rewrites it in place" posix 0 '' '' none -- -o in.txt "$T" in.txt
expect_files=(../stdin 'b\r\n')
row "-o on the file redirected to the standard input" posix 0 '' '' file:'C:\\data\\b.txt\n' -- -o ../stdin "$T"
row "-o - is standard output, with its line ends" 0 "$cut_of_in" '' none -- -o - "$T" in.txt
row "-a -o - is standard output too" 0 "$cut_of_in" '' none -- -a -o - "$T" in.txt
expect_files=(./- "$cut_of_in_crlf")
row "-o ./- writes a file named -" 0 '' '' none -- -o ./- "$T" in.txt
# A rewrite in place killed at its commit leaves its journal; the user then writes the result
# anew. The next run keeps the user's bytes, keeps the former ones beside them and says where.
# shellcheck disable=SC2016 # the row evaluates its setup, where $program and $T are set
setup='ln out.txt link.txt
(strace -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=KILL:when=1 "$program" -o out.txt "$T" in.txt >/dev/null 2>&1; true) 2>/dev/null
printf "edit\r\n" >out.txt'
expect_files=(out.txt "$cut_of_in_crlf" link.txt "$cut_of_in_crlf" out.former.txt 'keep\r\n')
row "a killed run's former content is kept where the result was written since" posix 0 '' "votamberlit-cut: out.txt: written since an interrupted run; that run's former content is kept in $work/files/out.former.txt\n" none -- -o out.txt "$T" in.txt

# Failures: one line each, in the system's words for what the system reported, as other
# command-line tools say them; a file written with -o left as it was. Under wine, Windows' words.
if ((emulated)); then
  not_found='File not found' is_folder='Access denied'
else
  not_found='No such file or directory' is_folder='Is a directory'
fi
long_name=$(printf 'x%.0s' $(seq 300))
row "a missing input" 1 '' "votamberlit-cut: missing.txt: $not_found\n" none -- "$T" missing.txt
row "a missing input among others: the others are cut" 1 "b${nl}b${nl}" "votamberlit-cut: missing.txt: $not_found\n" none -- "$T" second.txt missing.txt second.txt
expect_files=(out.txt 'keep\r\n')
row "a missing input with -o leaves the file as it was" 1 '' "votamberlit-cut: missing.txt: $not_found\n" none -- -o out.txt "$T" second.txt missing.txt
expect_files=(out.txt 'keep\r\n')
row "a missing input with -a -o leaves the file as it was" 1 '' "votamberlit-cut: missing.txt: $not_found\n" none -- -a -o out.txt "$T" second.txt missing.txt
row "a folder as input" 1 '' "votamberlit-cut: folder: $is_folder\n" none -- "$T" folder
expect_files=(out.txt 'keep\r\n')
row "a folder as output" 1 '' "votamberlit-cut: folder: $is_folder\n" none -- -o folder "$T" in.txt
row "a name with a line end is shown quoted" posix 1 '' "votamberlit-cut: 'a'\$'\\\\n''b': $not_found\n" none -- "$T" $'a\nb'
row "a name too long" posix 1 '' "votamberlit-cut: $long_name: File name too long\n" none -- "$T" "$long_name"
row "a folder missing on the way to the output" posix 1 '' 'votamberlit-cut: none/out.txt: No such file or directory\n' none -- -o none/out.txt "$T" in.txt
row "a closed standard input" posix 1 '' 'votamberlit-cut: standard input: Bad file descriptor\n' closed -- "$T"
row "a full device with -o" posix 1 '' 'votamberlit-cut: /dev/full: No space left on device\n' none -- -o /dev/full "$T" in.txt

# Byte ranges of in.txt, for a split job: a range owns the lines that start in it (at 0 or after
# an LF), read to their end. in.txt's lines start at 0, 19, 38, 57 (abc, then byte 26) and 65.
row "--range: the lines that start in it" 0 "no prefix here${nl}a${nl}" '' none -- --range=19-57 "$T" in.txt
row "--range from inside a CR LF and inside a line" 0 "no prefix here${nl}a${nl}" '' none -- --range=18-40 "$T" in.txt
row "--range meeting the end mark: status 3" 3 "abc${nl}" '' none -- --range=40- "$T" in.txt
row "--range after the end mark: its own lines, status 0" 0 "not read${nl}" '' none -- --range=60-70 "$T" in.txt
row "--range inside one line: nothing" 0 '' '' none -- --range=1-18 "$T" in.txt
row "--range past the end: nothing" 0 '' '' none -- --range=100-200 "$T" in.txt
row "--range to a file without a final line end" 0 "b${nl}" '' file:'x\nC:\\data\\b.txt' -- --range=1- "$T" ../stdin
expect_files=(out.txt 'abc\r\n')
row "--range with -o: the part is committed, status 3" 3 '' '' none -- --range=40-60 -o out.txt "$T" in.txt
row "--ranges=3 tiles the file" 0 '0-25\n25-50\n50-74\n' '' none -- --ranges=3 in.txt
row "--ranges of an empty file" 0 '0-0\n0-0\n' '' file:'' -- --ranges=2 ../stdin
row "--range of a pipe" posix 1 '' 'votamberlit-cut: /dev/stdin: Illegal seek\n' pipe:'C:\\data\\b.txt\n' -- --range=0- "$T" /dev/stdin
row "a missing file to plan" 1 '' "votamberlit-cut: missing.txt: $not_found\n" none -- --ranges=2 missing.txt
row "--range without an END's digits" 2 '' "votamberlit-cut: invalid range '5'\n$usage" none -- --range=5 "$T" in.txt
row "--range ending before it starts" 2 '' "votamberlit-cut: invalid range '9-3': END is before START\n$usage" none -- --range=9-3 "$T" in.txt
row "--range over two inputs" 2 '' "votamberlit-cut: '--range' takes one INPUT file\n$usage" none -- --range=0-9 "$T" in.txt second.txt
row "--range of the standard input" 2 '' "votamberlit-cut: '--range' takes one INPUT file\n$usage" none -- --range=0-9 "$T"
row "--ranges=0" 2 '' "votamberlit-cut: the number of ranges must be from 1 to 1000000\n$usage" none -- --ranges=0 in.txt

# The command line itself.
row "no template" 2 '' "votamberlit-cut: missing TEMPLATE\n$usage" none --
row "an unknown option" 2 '' "votamberlit-cut: invalid option -- 'x'\n$usage" none -- -x "$T"
row "an unknown long option" 2 '' "votamberlit-cut: unrecognized option '--frobnicate'\n$usage" none -- --frobnicate "$T"
row "a value missing" 2 '' "votamberlit-cut: option requires an argument -- 'd'\n$usage" none -- "$T" -d
row "a value given to a switch" 2 '' "votamberlit-cut: option '--lf' doesn't allow an argument\n$usage" none -- --lf=yes "$T"
row "--append without --output" 2 '' "votamberlit-cut: option '--append' needs '--output'\n$usage" none -- -a "$T" in.txt
row "-V" 0 'votamberlit-cut 1.167B\n' '' none -- -V
row "--version, shortened" 0 'votamberlit-cut 1.167B\n' '' none -- --vers

# Rows whose expectations a table of fixed bytes cannot hold.
by_hand() {
  row_name=$1
  if (($2 && emulated)); then
    skipped+=("$row_name")
    return 1
  fi
  fixtures
}

if by_hand "--help" 0; then
  "${runner[@]}" "$program" --help >../stdout 2>../stderr
  status=$?
  [[ $status == 0 && ! -s ../stderr ]] || fail "status $status, or a standard error"
  head -n 1 ../stdout | grep -qx 'Usage: votamberlit-cut \[OPTION\]... TEMPLATE \[INPUT\]...' ||
    fail "no usage line first"
  for option in '-d,' --delimiter= '-n,' --numbering '-m,' --marker= '-o,' --output= '-a,' --append \
    --lf --crlf --progress '-q,' --quiet --range=START-END --ranges=N '-h,' --help '-V,' --version \
    Example:; do
    grep -q -- "$option" ../stdout || fail "$option is not in the help"
  done
  "${runner[@]}" "$program" -h | cmp -s - ../stdout || fail "-h is not --help"
  # The example as the system's shell takes it: cmd.exe knows no single quotes.
  if ((emulated)); then quote='"'; else quote="'"; fi
  grep -qF -- "  votamberlit-cut ${quote}C:\data\/*\.txt${quote} list.txt > names.txt" ../stdout ||
    fail "the example is not quoted as the system's shell quotes: $(grep -A1 Example: ../stdout)"
fi

if by_hand "a full device as standard output" 1; then
  "$program" "$T" in.txt >/dev/full 2>../stderr
  status=$?
  : >../stdout
  compare $status 1 '' 'votamberlit-cut: write error: No space left on device\n'
fi

if by_hand "--progress draws the bar on standard error" 0; then
  "${runner[@]}" "$program" --progress "$T" in.txt >../stdout 2>../stderr
  status=$?
  [[ $status == 0 ]] || fail "status $status"
  printf '%b' "$cut_of_in" | cmp -s - ../stdout || fail "standard output differs"
  # Its frames, then the line that replaces them at the end: the bytes read, the time, the rate.
  tr '\r' '\n' <../stderr | grep -q '^ *[0-9]*% \[[#.]*\] .* of 74 B  0:00' || {
    fail "no bar on standard error:"
    show ../stderr
  }
  tr '\r' '\n' <../stderr | tail -n 2 | grep -qx '74 bytes read in [0-9]*\.[0-9] s\(, .*/s\)\?' || {
    fail "no summary at the end of standard error:"
    show ../stderr
  }
fi

# Lines of 'C:\data\NAME.txt' and others, several megabytes: enough for many blocks.
make_big() {
  awk 'BEGIN { for (i = 0; i < 200000; i++) {
    if (i % 3 == 0) printf "C:\\data\\file%d.txt\r\n", i
    else if (i % 3 == 1) printf "junk %d C:\\data\\x%d.txt tail\n", i, i
    else printf "no prefix %d\n", i } }' >big.txt
}

if by_hand "an early-closing reader ends the run at once and quietly" 1; then
  make_big
  for _ in 1 2 3 4 5; do cat big.txt; done >bigger.txt
  timeout 60 "$program" "$T" bigger.txt 2>../stderr | head -n 1 >../stdout
  statuses=("${PIPESTATUS[@]}")
  [[ ${statuses[0]} == 141 ]] || fail "status ${statuses[0]}, not SIGPIPE's"
  compare 0 0 'file0\n' ''
fi

if by_hand "with SIGPIPE ignored, a closed output is a write error, as cat tells it" 1; then
  make_big
  for _ in 1 2 3 4 5; do cat big.txt; done >bigger.txt
  (
    trap '' PIPE
    timeout 60 "$program" "$T" bigger.txt 2>../stderr | head -n 1 >../stdout
    exit "${PIPESTATUS[0]}"
  )
  compare $? 1 'file0\n' 'votamberlit-cut: write error: Broken pipe\n'
fi

if by_hand "a read failing in the middle of a large input, with -o and without" 1; then
  if ! command -v strace >/dev/null; then
    skipped+=("$row_name (no strace)")
  else
    make_big
    printf 'keep\r\n' >out.txt
    # Every thread's positioned reads fail from its second on: the first block is cut and written.
    # (A leak checker cannot run under a tracer.)
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P "$PWD/big.txt" -e trace=pread64 -e inject=pread64:error=EIO:when=2+ \
      "$program" -o out.txt "$T" big.txt >../stdout 2>../stderr
    compare $? 1 '' 'votamberlit-cut: big.txt: Input/output error\n' out.txt 'keep\r\n'
    ls ./*.tmp >/dev/null 2>&1 && fail "a staged file was left behind"
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P "$PWD/big.txt" -e trace=pread64 -e inject=pread64:error=EIO:when=2+ \
      "$program" "$T" big.txt second.txt >../stdout 2>../stderr
    status=$?
    [[ $status == 1 ]] || fail "without -o: status $status"
    printf 'votamberlit-cut: big.txt: Input/output error\n' | cmp -s - ../stderr || fail "without -o: $(cat ../stderr)"
    tail -c 2 ../stdout | cmp -s - <(printf 'b\n') || fail "without -o, the next input was not cut"
  fi
fi

if by_hand "-o leaves no other file beside its own, whether the run succeeds or fails" 0; then
  before=$(find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  "${runner[@]}" "$program" -o out.txt "$T" in.txt >../stdout 2>../stderr
  compare $? 0 '' '' out.txt "$cut_of_in_crlf"
  "${runner[@]}" "$program" -o out.txt "$T" in.txt missing.txt >../stdout 2>../stderr
  compare $? 1 '' "votamberlit-cut: missing.txt: $not_found\n" out.txt "$cut_of_in_crlf"
  "${runner[@]}" "$program" -o new.txt "$T" missing.txt >../stdout 2>../stderr
  compare $? 1 '' "votamberlit-cut: missing.txt: $not_found\n"
  after=$(find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
  [[ $after == "$before" ]] || fail "the folder holds $(tr '\n' ' ' <<<"$after")"
fi

if by_hand "-o on a large input itself, and from the standard input, equal a run to standard output" 0; then
  make_big
  "${runner[@]}" "$program" --crlf "$T" big.txt >../expected_big
  cp big.txt copy.txt
  "${runner[@]}" "$program" -o copy.txt "$T" copy.txt
  cmp -s copy.txt ../expected_big || fail "-o on the input itself differs"
  "${runner[@]}" "$program" --crlf "$T" <big.txt | cmp -s - ../expected_big || fail "a redirected file differs"
  # shellcheck disable=SC2002 # a pipe is the point: no length, read once
  cat big.txt | "${runner[@]}" "$program" --crlf "$T" | cmp -s - ../expected_big || fail "a pipe differs"
fi

if by_hand "a file's rest, after what another program read of the standard input" 1; then
  printf 'skip\nC:\\data\\rest.txt\n' >rest.txt
  { head -c 5 >/dev/null; "$program" "$T"; } <rest.txt >../stdout 2>../stderr
  compare $? 0 'rest\n' ''
  # Two runs on one redirected file: the second goes on where the first ended, as cat's would.
  { "$program" "$T"; "$program" "$T"; } <second.txt >../stdout 2>../stderr
  compare $? 0 'b\n' ''
fi

if by_hand "GNU parallel --pipepart gives the bytes of one run" 1; then
  if ! command -v parallel >/dev/null; then
    skipped+=("$row_name (no GNU parallel)")
  else
    make_big
    "$program" "$T" big.txt >../expected_big
    HOME=$work parallel --will-cite -q --pipepart -a big.txt --block 256k -k "$program" "$T" \
      >../stdout 2>../stderr </dev/null
    status=$?
    [[ $status == 0 ]] || fail "parallel's status $status: $(cat ../stderr)"
    cmp -s ../stdout ../expected_big || fail "the joined parts differ from one run"
  fi
fi

for name in "${skipped[@]}"; do echo "skipped: $name"; done
if ((failures > 0)); then
  echo "$failures row(s) failed"
  exit 1
fi
echo "all rows passed"
