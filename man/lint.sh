#!/usr/bin/env bash
# lint.sh MANDOC PAGE...: fails when mandoc -Tlint says anything at all
# about any page (style hints included).
mandoc=$1
shift
out=$("$mandoc" -Tlint "$@" 2>&1)
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  exit 1
fi
