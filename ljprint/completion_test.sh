#!/usr/bin/env bash
# completion_test.sh COMPLETION PROGRAM: the bash completion of ljprint
# offers the options (all that --help lists), LPT1, - and the files for
# -o, auto, dos and lf for --line-ends, and the files and - for FILE.
set -u
source "$1"
source "$(dirname "$0")/../tests/support/completion_check.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch notes.txt LPT1 "two words.txt"
mkdir sub && touch sub/letter.txt

check "-|LPT1|notes.txt|sub|two words.txt" ljprint ""
check "notes.txt" ljprint n
check "notes.txt" ljprint --lf n
check "sub/letter.txt" ljprint sub/
check "-|LPT1|notes.txt|sub|two words.txt" ljprint -o ""
check "LPT1" ljprint --output L
check "notes.txt" ljprint -o - n
check "--lf|--line-ends" ljprint --l
check "auto|dos|lf" ljprint --line-ends ""
check "notes.txt" ljprint --line-ends dos n
check "--output" ljprint --o
check "-" ljprint -- -
check "cp1252|cp437|cp850|cp852" ljprint --encoding c
check "utf-8" ljprint --encoding u
check "latin1|latin2|latin9" ljprint -o - --symbol-set l
check "" ljprint --symbol-set u
check "--encoding" ljprint --e
check "--lf|--line-ends" ljprint notes.txt --help --l
check "--no-dot-commands|--no-page-numbers" ljprint --no
check "" ljprint --title ""
check "" ljprint --margin ""
check "notes.txt" ljprint --first-page 3 n
check_help_options "$2"
exit "$status"
