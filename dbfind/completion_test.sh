#!/usr/bin/env bash
# completion_test.sh COMPLETION: the bash completion of dbfind offers the
# options, NAME from the *.IDX files (and directories to descend into),
# and nothing for the key words.
set -u
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch FRUIT.IDX FRUIT.DBS FRUIT.DBL NOTES.IDX "two words.IDX" readme.txt
mkdir sub && touch sub/BIRDS.IDX
status=0

# check "EXPECTED" WORD...: completing the last WORD gives EXPECTED, the
# candidates sorted and joined by "|".
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _dbfind
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  if [ "$got" != "$expected" ]; then
    echo "dbfind ${*:2} <TAB>: expected \"$expected\", got \"$got\""
    status=1
  fi
}

check "FRUIT|NOTES|sub/|two words" dbfind ""
check "FRUIT" dbfind F
check "FRUIT" dbfind -x F
check "FRUIT" dbfind --check F
check "FRUIT" dbfind -- F
check "sub/BIRDS" dbfind sub/
check "--|--check|--dump|--help|--hex|--version" dbfind --
check "" dbfind -- -
check "--check" dbfind -x --ch
check "" dbfind FRUIT ap
check "" dbfind FRUIT apple ""
exit "$status"
