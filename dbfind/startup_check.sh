#!/usr/bin/env bash
# startup_check.sh PROGRAM: fails when dbfind would pay at start-up for what
# a lookup does not use: the shared C++ library (its loading and relocation
# were most of a one-word lookup) or the iostream and locale set-up.
set -euo pipefail
program=$1
needed=$(readelf -d "$program" | grep NEEDED || true)
if grep -q 'libstdc++' <<<"$needed"; then
  echo "$program needs the shared C++ library:"
  echo "$needed"
  exit 1
fi
if nm -C "$program" | grep -E 'ios_base::Init|locale::classic|locale::_S_initialize'; then
  echo "$program holds the iostream or locale set-up (above)"
  exit 1
fi
