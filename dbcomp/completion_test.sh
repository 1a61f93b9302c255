#!/usr/bin/env bash
# completion_test.sh COMPLETION PROGRAM: the bash completion of dbcomp
# offers the options (all that --help lists), the values of --line-ends,
# NAME from the *.DBL and *.dbl files (and directories to descend into),
# and nothing after NAME.
set -u
source "$1"
source "$(dirname "$0")/../tests/support/completion_check.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch FRUIT.DBL FRUIT.DBS FRUIT.IDX notes.dbl "two words.DBL" readme.txt
mkdir sub && touch sub/BIRDS.DBL

check "FRUIT.DBL|notes.dbl|sub/|two words.DBL" dbcomp ""
check "FRUIT.DBL" dbcomp F
check "FRUIT.DBL" dbcomp -v F
check "FRUIT.DBL" dbcomp --lf --verbose F
check "FRUIT.DBL" dbcomp -- F
check "sub/BIRDS.DBL" dbcomp sub/
check "--|--help|--lf|--line-ends|--verbose|--version" dbcomp --
check "auto|dos|lf" dbcomp --line-ends ""
check "lf" dbcomp FRUIT --line-ends l
check "FRUIT.DBL" dbcomp --line-ends lf F
check "--verbose|--version" dbcomp --ve
check "" dbcomp -- -
check "" dbcomp FRUIT ""
check "--lf|--line-ends" dbcomp FRUIT --l
check_help_options "$2"
exit "$status"
