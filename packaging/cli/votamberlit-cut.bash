# bash completion for votamberlit-cut: its options, and files for its inputs and output.
_votamberlit_cut() {
  local cur=${COMP_WORDS[COMP_CWORD]} option=
  # "--output=FILE": bash splits the word at '=' where COMP_WORDBREAKS holds it (the default),
  # so the '=' is a word of its own, or the one before the word being completed.
  if [[ $cur == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    cur=${cur#*=}
  elif ((COMP_CWORD >= 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  # Long options may be shortened while unambiguous, as the tool reads them.
  case $option in
    -o | --o | --ou | --out | --outp | --outpu | --output)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    -d | --d | --de | --del | --deli | --delim | --delimi | --delimit | --delimite | --delimiter | \
      -m | --m | --ma | --mar | --mark | --marke | --marker | \
      --range | --ranges)
      COMPREPLY=()
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-d --delimiter= -n --numbering -m --marker= -o --output= -a
      --append --lf --crlf --progress -q --quiet --range= --ranges= -h --help -V --version' -- "$cur"))
    [[ ${COMPREPLY[0]:-} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
# Not "-o filenames" for every word: it would quote the '=' of a completed "--output=".
complete -F _votamberlit_cut votamberlit-cut
