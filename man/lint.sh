#!/usr/bin/env bash
# lint.sh MANDOC PAGE...: fails when mandoc -Tlint says anything about any
# page (style hints included), but for the one note that .Os names the
# operating system, which every page does on purpose: the footer names the
# project and its version.
mandoc=$1
shift
out=$("$mandoc" -Tlint "$@" 2>&1 |
      grep -v 'STYLE: operating system explicitly specified: Os ')
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  exit 1
fi
