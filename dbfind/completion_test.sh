#!/usr/bin/env bash
# completion_test.sh COMPLETION PROGRAM: the bash completion of dbfind
# offers the options (all that --help lists), NAME from the *.IDX and
# *.idx files (and directories to descend into), and nothing for the key
# words.
set -u
source "$1"
source "$(dirname "$0")/../tests/support/completion_check.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch FRUIT.IDX FRUIT.DBS FRUIT.DBL NOTES.IDX "two words.IDX" readme.txt \
  places.idx places.IDX places.dbs
mkdir sub && touch sub/BIRDS.IDX

check "FRUIT|NOTES|places|sub/|two words" dbfind ""
check "places" dbfind p
check "FRUIT" dbfind F
check "FRUIT" dbfind -x F
check "FRUIT" dbfind --check F
check "FRUIT" dbfind -- F
check "sub/BIRDS" dbfind sub/
check "--|--check|--dump|--encoding|--help|--hex|--version" dbfind --
check "cp1252|cp437|cp850|cp852" dbfind --encoding c
check "FRUIT" dbfind --encoding cp437 F
check "" dbfind -- -
check "--check" dbfind -x --ch
check "" dbfind FRUIT ap
check "" dbfind FRUIT apple ""
check "--help|--hex" dbfind FRUIT --he
check "" dbfind FRUIT -- --he
check_help_options "$2"
exit "$status"
