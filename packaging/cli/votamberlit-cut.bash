# bash completion for votamberlit-cut: its options, and files for its inputs and output.
_votamberlit_cut() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -d | --delimiter | -m | --marker | --range | --ranges)
      COMPREPLY=()
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-d --delimiter= -n --numbering -m --marker= -o --output= -a
      --append --lf --progress -q --quiet --range= --ranges= -h --help -V --version' -- "$cur"))
    [[ ${COMPREPLY[0]:-} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _votamberlit_cut votamberlit-cut
