#!/usr/bin/env bash
# examples_test.sh BIN_DIRS EXAMPLES PAGE...: runs every example of the
# EXAMPLES section of each PAGE, as a user would type it, in a fresh copy
# of the bundled example files EXAMPLES, with the programs from BIN_DIRS
# (a colon-separated list) first on the PATH.
#
# An example is a line "$ COMMAND" of a literal block, or a .Dl line; the
# lines after a command up to the next one are its output, compared when
# there are any. Each command must succeed; the pages' own comments, which
# the reader does not see, say the rest:
#   .\" test-file: NAME [crlf]   the next literal block is the file NAME
#                                (with CR LF line ends), not commands
#   .\" test: COMMAND            a command that runs there
#   .\" test-status: N           the next command ends with status N
# The keyboard of every command holds what the dialogue of dbcomp is
# answered with in the pages (FRUIT, then Enter at each pause); the
# installed example directory is EXAMPLES; lp and less read their input
# and do nothing else.
set -u
bin_dirs=$1
examples=$(cd "$2" && pwd)
shift 2
status=0

# Writes the bash commands that run the examples of the page $1.
examples_script() {
  awk -v page="$1" '
    function unescape(s) {
      gsub(/\\&/, "", s); gsub(/\\-/, "-", s); gsub(/\\\(dq/, "\"", s)
      gsub(/\\e/, "\\", s)
      return s
    }
    function quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
    function flush() {
      if (command == "") return
      printf "example %s %d %s %d <<\047END_OF_OUTPUT\047\n%sEND_OF_OUTPUT\n",
             quote(page), command_line, quote(command), command_status, output
      command = ""; output = ""
    }
    function start(text) {
      flush()
      command = unescape(text); command_line = FNR
      command_status = next_status; next_status = 0
    }
    /^\.Sh / { flush(); in_examples = ($0 == ".Sh EXAMPLES"); next }
    !in_examples { next }
    /^\.\\" test-file: / { split(substr($0, 15), f, " "); file = f[1]; crlf = (f[2] == "crlf"); next }
    /^\.\\" test-status: / { next_status = substr($0, 17) + 0; next }
    /^\.\\" test: / { start(substr($0, 11)); next }
    /^\.Bd / {
      in_block = 1
      if (file != "") {
        flush()
        printf "write_file %s %d <<\047END_OF_FILE\047\n", quote(file), crlf
      }
      next
    }
    /^\.Ed/ {
      if (file != "") print "END_OF_FILE"; else flush()
      in_block = 0; file = ""
      next
    }
    in_block && file != "" { print unescape($0); next }
    in_block && /^\$ / { start(substr($0, 3)); next }
    in_block && command != "" { output = output unescape($0) "\n"; next }
    /^\.Dl / { start(substr($0, 5)); flush(); next }
    END { flush() }
  ' "$1"
}

for page in "$@"; do
  work=$(mktemp -d)
  mkdir "$work/stubs" "$work/run" "$work/result"
  printf '#!/bin/sh\ncat >/dev/null\n' >"$work/stubs/lp"
  printf '#!/bin/sh\ncat >/dev/null\n' >"$work/stubs/less"
  chmod +x "$work/stubs/lp" "$work/stubs/less"
  printf 'FRUIT\n\n\n' >"$work/result/keys"
  cp -r "$examples"/. "$work/run"
  script=$(examples_script "$page")
  if [ -z "$script" ]; then
    echo "$page: no examples found"
    status=1
  fi
  (
    cd "$work/run" || exit 1
    export PATH="$bin_dirs:$work/stubs:$PATH"
    result=$work/result
    failed=0
    # example PAGE LINE COMMAND STATUS, the expected output on stdin.
    example() {
      local expected got code=0
      local command=${3//\/usr\/share\/doc\/dbtools\/examples/$examples}
      expected=$(cat)
      eval "set -o pipefail; $command" <"$result/keys" >"$result/out" \
        2>"$result/err" || code=$?
      got=$(cat "$result/out")
      if [ "$code" != "$4" ]; then
        echo "$1:$2: $3: exit status $code, not $4"
        cat "$result/err"
        failed=1
      elif [ -n "$expected" ] && [ "$got" != "$expected" ]; then
        echo "$1:$2: $3: the output differs from the page's:"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got")
        failed=1
      fi
    }
    # write_file NAME CRLF, the content on stdin.
    write_file() {
      if [ "$2" = 1 ]; then sed 's/$/\r/' >"$1"; else cat >"$1"; fi
    }
    eval "$script"
    exit "$failed"
  ) || status=1
  rm -rf "$work"
done
exit "$status"
