# Sourced by the completion tests after the completion itself.
#
# check "EXPECTED" PROGRAM WORD...: completing the last WORD of the command
# line PROGRAM WORD... gives EXPECTED, the candidates sorted and joined by
# "|". A failure is told on standard output and sets `status` to 1.
#
# check_help_options PROGRAM_FILE: every option that PROGRAM_FILE --help
# lists (the lines that start with blanks and "-") is completed from "-".
status=0

check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  if [ "$got" != "$expected" ]; then
    echo "${*} <TAB>: expected \"$expected\", got \"$got\""
    status=1
  fi
}

check_help_options() {
  local program=${1##*/} option offered
  COMP_WORDS=("$program" -)
  COMP_CWORD=1
  COMPREPLY=()
  "_$program"
  offered=" ${COMPREPLY[*]} "
  for option in $("$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
                  tr ', ' '\n\n' | grep -E '^-'); do
    if [[ $offered != *" ${option%%=*} "* ]]; then
      echo "$program --help lists $option, which is not completed"
      status=1
    fi
  done
}
