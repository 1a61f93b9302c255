#!/usr/bin/env bash
# check_sites.sh SOURCE_DIR: every Site constant of the programs (the
# location code of a run-time error report, SSSS:OOOO) is listed in the
# manual page of the program that reports it, and no page lists a code
# that no program has. Sources of tests, benchmarks and fuzzers are not
# the programs and are left out.
set -u
src=$1
status=0

# The pages that list the codes of the sources in directory $1: the
# console of common/ belongs to both dialogue programs, the file layouts of
# format/ to the compiler and the reader.
pages_for() {
  case $1 in
    common) echo "dbcomp.1 ljprint.1" ;;
    format) echo "dbcomp.1 dbfind.1" ;;
    *) if [ -f "$src/man/$1.1" ]; then echo "$1.1"; fi ;;
  esac
}

fail() {
  echo "$*"
  status=1
}

sites=$(mktemp)
trap 'rm -f "$sites"' EXIT

# Collect "dir code name file:line" for every Site with a value.
for dir in common format dbcomp ljprint dbfind ljpreview; do
  [ -d "$src/$dir" ] || continue
  for file in "$src/$dir"/*.cc "$src/$dir"/*.h; do
    [ -f "$file" ] || continue
    case $file in *_test.cc | *_test.h | */test_*.h) continue ;; esac
    grep -n 'Site.*0x' "$file" | while IFS= read -r hit; do
      line=${hit%%:*}
      text=${hit#*:}
      parsed=$(printf '%s\n' "$text" | sed -nE \
        's/.*Site[[:space:]]+([A-Za-z0-9_]+)[[:space:]]*=?[[:space:]]*\{[[:space:]]*0x([0-9A-Fa-f]{1,4})[[:space:]]*,[[:space:]]*0x([0-9A-Fa-f]{1,4})[[:space:]]*\}.*/\1 \2 \3/p')
      if [ -z "$parsed" ]; then
        echo "unreadable ${file#"$src"/}:$line $text"
        continue
      fi
      read -r name segment offset <<<"$parsed"
      code=$(printf '%04X:%04X' "0x$segment" "0x$offset")
      echo "$dir $code $name ${file#"$src"/}:$line"
    done
  done
done >"$sites"

while read -r dir code name where; do
  if [ "$dir" = unreadable ]; then
    fail "$code: a Site this check cannot read; write it as" \
      "constexpr Site kName{0xSSSS, 0xOOOO}: $name $where"
    continue
  fi
  pages=$(pages_for "$dir")
  if [ -z "$pages" ]; then
    fail "$name ($code, $where): no manual page man/$dir.1 for it"
  fi
  for page in $pages; do
    if ! grep -q "$code" "$src/man/$page"; then
      fail "$name ($code, $where) is missing from man/$page"
    fi
  done
done <"$sites"

# The other way round: a code in a page is a Site of sources whose pages
# (by pages_for) include it.
for page in "$src"/man/*.1; do
  base=$(basename "$page" .1)
  for code in $(grep -oE '\b[0-9A-F]{4}:[0-9A-F]{4}\b' "$page" | sort -u); do
    owned=no
    for dir in $(awk -v code="$code" '$2 == code { print $1 }' "$sites"); do
      case " $(pages_for "$dir") " in *" $base.1 "*) owned=yes ;; esac
    done
    if [ "$owned" = no ]; then
      fail "man/$base.1 lists $code, which is no Site of $base"
    fi
  done
done

if [ "$status" = 0 ]; then
  echo "every Site is in its manual page: $(wc -l <"$sites") sites"
fi
exit "$status"
