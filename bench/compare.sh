#!/usr/bin/env bash
# Whole-process speed of dbcomp, ljprint, dbfind and ljpreview against a
# floor or a peer.
#
# For dbcomp and ljprint the floor is bench/floor.c: it makes the program's
# reads (in blocks of at most 64 KiB) and write(2) calls, in the program's
# order, of the same sizes (taken from an strace of the program), and
# nothing else besides opening, sizing and closing the files. For dbfind
# it is cdbget (package freecdb) looking the same key up in a constant
# database of the same keys, one lookup per process.
#
# The command-line rows (names ending in "-cl", "-pr", "-cdb", "-many",
# "-pdf") pair the command line with the physical floor
# (bench/physical_floor.c: each input read once, the output's byte counts
# written in 1 MiB blocks, the fsyncs and renames the program must make)
# or with a peer on the same input: cdbmake, `pr`, a tinycdb harness
# (bench/cdb_lookup.c; in "dbfind-many-same" on data that is dbfind's own
# output, so both write the same bytes) and a bare cairo program
# (bench/cairo_floor.c).
#
# Each row runs program and floor alternately RUNS times (the order swapped
# every round) and prints the medians of the per-round ratios of wall time
# and of CPU time (user + system, which leaves out waiting for a processor
# on a busy machine), with the median wall times and the peak memory of the
# program.
#
#   bash bench/compare.sh [ROW...]   (RUNS=15 SHORT_RUNS=101 BUILD=build-bench
#                                     by default;
#                                     rows: mixed long text1k text1m dbfind
#                                     mixed-cl long-cl mixed-cdb text1m-cl
#                                     text1m-pr dbfind-many dbfind-many-same
#                                     pages-pdf)
#
# The runs work in /dev/shm (tmpfs) unless COMPARE_DIR names another
# directory (COMPARE_DIR=$HOME for the disk); the header says which file
# system. COMPARE_KEEP=1 keeps the inputs there for a closer look
# (callgrind, perf).
#
# AGAINST=REV pairs each row's program with the same program built from
# commit REV instead of with the floor or peer: a ratio below 1 means
# today's code is faster. A floor's time moves with the machine (a system
# call's cost swings from hour to hour on a shared host, and with it the
# share of the program's own work); two builds of the program measured
# side by side show whether the code itself got slower.
#
# Needs a C compiler, strace, setsid, GNU time (/usr/bin/time), freecdb
# (cdbmake, cdbget), libcdb-dev and, for pages-pdf, cairo's and FreeType's
# headers. Builds a Release tree of its own in $BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RUNS=${RUNS:-15}
SHORT_RUNS=${SHORT_RUNS:-101}
BUILD=${BUILD:-build-bench}
ROWS="$*"  # some of: mixed long text1k text1m dbfind; none for all

# The programs take their console from the controlling terminal when there
# is one: run without one, so that the dialogue comes from a file.
if [ -z "${COMPARE_DETACHED:-}" ] && (exec </dev/tty) 2>/dev/null; then
  COMPARE_DETACHED=1 exec setsid -w bash "$0" "$@"
fi

for tool in cc strace /usr/bin/time cdbmake cdbget; do
  command -v "$tool" >/dev/null || { echo "compare.sh: needs $tool" >&2; exit 1; }
done

# BuildPrograms SOURCE BUILD: a Release tree of the programs.
BuildPrograms() {
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$2" --target dbcomp ljprint dbfind -- -j6 >/dev/null
  if pkg-config --exists cairo freetype2; then
    cmake --build "$2" --target ljpreview -- -j6 >/dev/null
  fi
}
BuildPrograms . "$BUILD"
DBCOMP=$ROOT/$BUILD/dbcomp/dbcomp
LJPRINT=$ROOT/$BUILD/ljprint/ljprint
DBFIND=$ROOT/$BUILD/dbfind/dbfind
LJPREVIEW=$ROOT/$BUILD/ljpreview/ljpreview
if [ -n "${AGAINST:-}" ]; then
  AGAINST_SOURCE=$ROOT/$BUILD-against/source
  rm -rf "$AGAINST_SOURCE"
  mkdir -p "$AGAINST_SOURCE"
  git archive "$AGAINST" | tar -x -C "$AGAINST_SOURCE"
  BuildPrograms "$AGAINST_SOURCE" "$ROOT/$BUILD-against/build"
  AGAINST_BUILD=$ROOT/$BUILD-against/build
fi
PHYSICAL=$ROOT/$BUILD/physical_floor
CDB_LOOKUP=$ROOT/$BUILD/cdb_lookup
CAIRO_FLOOR=$ROOT/$BUILD/cairo_floor
cc -O2 -Wall -Wextra -o "$PHYSICAL" bench/physical_floor.c
cc -O2 -Wall -Wextra -o "$CDB_LOOKUP" bench/cdb_lookup.c -lcdb
if pkg-config --exists cairo freetype2; then
  # shellcheck disable=SC2046
  cc -O2 -Wall -Wextra -o "$CAIRO_FLOOR" bench/cairo_floor.c \
    $(pkg-config --cflags --libs cairo freetype2)
fi
# The floor is plain C and needs nothing but the compiler.
FLOOR=$ROOT/$BUILD/floor
cc -O2 -Wall -Wextra -o "$FLOOR" bench/floor.c
CDBGET=$(command -v cdbget)

# The runs work in memory (tmpfs) where there is one: on a disk, the
# writeback that closing a rewritten file starts makes the times of both
# sides swing by more than the differences measured.
if [ -z "${COMPARE_DIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  COMPARE_DIR=/dev/shm
fi
WORK=$(mktemp -d "${COMPARE_DIR:-${TMPDIR:-/tmp}}/compare.XXXXXX")
if [ -z "${COMPARE_KEEP:-}" ]; then trap 'rm -rf "$WORK"' EXIT; else echo "inputs kept in $WORK" >&2; fi

# --- inputs -----------------------------------------------------------------

# 15000 keys, 1 to 4 per key line, every record kind in turn, a 512-byte
# icon file for every icon item (the source of bench/dbcomp_bench.cc).
# Also writes the same keys as cdbmake input: each key's data is its
# record's key line.
MakeMixedSource() {
  awk -v dir="$1" 'BEGIN {
    cdb = dir "/KEYS.cdbmake"
    icon = ""
    for (i = 0; i < 512; ++i) icon = icon "i"
    ORS = "\r\n"
    print "Generated source for the benchmark"
    keys = 0
    for (record = 0; keys < 15000; ++record) {
      first = "KEY" keys
      line = ":"
      n = 0
      for (w = 0; w <= record % 4 && keys < 15000; ++w) {
        k[n++] = "KEY" keys
        line = line "KEY" keys++ ","
      }
      print line
      for (i = 0; i < n; ++i) {
        printf "+%d,%d:%s->%s\n", length(k[i]), length(line), k[i], line > cdb
      }
      kind = record % 8
      if (kind == 0) print "A single line of text for record " record ", long enough to be a real sentence of a catalogue, as the entries of a price list or of an index of names would be."
      else if (kind == 1) print "."
      else if (kind == 2) print ">0 a type line kept as it is normalised"
      else if (kind == 3) print ">1 3\r\napple, pear/plum\r\ncherry orange banana kiwi\r\nfig date lime lemon grape melon quince medlar sloe"
      else if (kind == 4) print ">2 7 green yellow\r\nPears grow on trees.\r\n.skipped\r\nThey ripen in late summer and in autumn.\r\nThe trees want a sunny place, shelter from the wind and a deep soil.\r\n"
      else if (kind == 5) print ">3 0\r\nText without a line on the screen.\r\nA second line of the same item, also not shown while compiling."
      else if (kind == 6) print ">9 1 word\r\nText of a higher item type.\r\nAny type from 5 to 255 is a text item like type 2."
      else {
        print ">4 0 16 16"
        file = dir "/" first ".ICN"
        printf "%s", icon > file
        close(file)
      }
    }
    printf "\n" > cdb
  }' > "$1/BENCH.DBL"
}

# 15000 keys, two per key line, each record a text item of 16 lines of
# 250 characters: about 30.7 MB.
MakeLongSource() {
  awk 'BEGIN {
    ORS = "\r\n"
    text = ""
    for (i = 0; i < 25; ++i) text = text "Long text "
    for (record = 0; record < 7500; ++record) {
      print ":LONG" 2 * record ",LONG" 2 * record + 1
      print ">2 1"
      for (l = 0; l < 16; ++l) print substr(text, 1, 244) sprintf("%6d", l)
    }
  }' > "$1/LONG.DBL"
}

# Body lines of 0 to 79 characters, a dot command every 10th line, ".FF"
# every 500th (the text of bench/ljprint_bench.cc).
MakeText() {
  awk -v lines="$2" 'BEGIN {
    ORS = "\r\n"
    split(".LM 10|.TT Quarterly report|.PN 3|.NP|.LM 20|.x|.TT PAGE", cmd, "|")
    pad = ""
    for (i = 0; i < 80; ++i) pad = pad " "
    for (i = 0; i < lines; ++i) {
      if (i % 500 == 499) print ".FF"
      else if (i % 10 == 9) print cmd[int(i / 10) % 7 + 1]
      else {
        len = (i * 37) % 80
        c = sprintf("%c", 97 + i % 26)
        s = substr(pad, 1, len)
        gsub(/ /, c, s)
        print s
      }
    }
  }' > "$1/TEXT.TXT"
}

# 1000 full pages: 75 body lines of 40 to 79 printable characters each,
# printed by ljprint into PAGES.PRN (the input of ljpreview_bench).
MakePages() {
  awk 'BEGIN {
    ORS = "\r\n"
    for (p = 0; p < 1000; ++p) {
      for (l = 0; l < 75; ++l) {
        n = 40 + (p * 75 + l) % 40
        s = ""
        for (k = 0; k < n; ++k) s = s sprintf("%c", 65 + (k * 7 + l) % 58)
        print s
      }
    }
  }' > "$1/PAGES.TXT"
  (cd "$1" && LC_ALL=C "$LJPRINT" -o PAGES.PRN PAGES.TXT)
}

mkdir -p "$WORK/mixed" "$WORK/long" "$WORK/text1k" "$WORK/text1m" "$WORK/pages"
MakeMixedSource "$WORK/mixed"
MakeLongSource "$WORK/long"
MakeText "$WORK/text1k" 1000
MakeText "$WORK/text1m" 1000000
MakePages "$WORK/pages"
printf 'BENCH\n\n\n' > "$WORK/mixed/answers"
printf 'LONG\n\n\n' > "$WORK/long/answers"
printf 'TEXT.TXT\n' > "$WORK/text1k/answers"
printf 'TEXT.TXT\n' > "$WORK/text1m/answers"

# --- measuring --------------------------------------------------------------

# Runs "$@" (a full path) in the current directory with the answers (or
# $STDIN_FILE) on standard input and the screen on /dev/null; prints its
# wall time and CPU time (user + system) in microseconds.
TimeOnce() {
  "$FLOOR" -t "${STDIN_FILE:-answers}" "$@" || true
}

# The strace of one run of "$@" turned into the floor's list of calls, in
# order: "R PATH SIZE" for each read of a file the program opened in the
# run directory and "R - SIZE" for each read of the keyboard (standard
# input; the libraries the dynamic loader reads are left out, as the
# loader of the floor reads those as well), "W PATH SIZE" for each write
# (paths relative to the run directory).
RecordCalls() {
  local dir=$PWD
  strace -qq -y -s 0 -e trace=openat,read,write -e signal=none \
    -o trace.txt "$@" < answers > /dev/null
  awk -v dir="$dir/" '
    function rel(p) { return index(p, dir) == 1 ? substr(p, length(dir) + 1) : p }
    # The path between the first "<" and the ">" that ends the descriptor.
    function path_of(line) {
      line = substr(line, index(line, "<") + 1)
      return substr(line, 1, index(line, ">,") - 1)
    }
    function result(line) { match(line, /= -?[0-9]+$/); return substr(line, RSTART + 2) }
    /^openat\(/ && match($0, /= [0-9]+<.*>$/) {
      s = substr($0, RSTART + 2, RLENGTH - 3)
      opened[substr(s, 1, index(s, "<") - 1)] = 1
    }
    /^read\(/ {
      fd = substr($0, 6, index($0, "<") - 6)
      p = path_of($0)
      if (result($0) + 0 < 0) next
      if (fd == "0" && !("0" in opened)) print "R", "-", result($0) > "calls.txt"
      else if ((fd in opened) && index(p, dir) == 1) print "R", rel(p), result($0) > "calls.txt"
    }
    /^write\(/ && match($0, /, [0-9]+\) += [0-9]+$/) {
      n = substr($0, RSTART + 2)
      print "W", rel(path_of($0)), substr(n, 1, index(n, ")") - 1) > "calls.txt"
    }' trace.txt
  rm trace.txt
  "$FLOOR" -c calls.txt calls.bin
}

Median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

PeakKb() {
  /usr/bin/time -f %M -o peak.txt "$@" < "${STDIN_FILE:-answers}" > /dev/null
  cat peak.txt
}

# Compare NAME WRITES PEAK: runs RunProgram and RunFloor (set by the row,
# each given the round's number) alternately RUNS times, the order swapped
# every round, and prints the row: the median wall times, the medians of
# the per-round ratios of wall time and of CPU time, the count of writes,
# the program's peak memory and the count of rounds. A row whose program
# takes under 10 ms runs at least SHORT_RUNS rounds (101 by default): a
# single round of a 2 ms process swings by 20 % on a shared host, and so
# did a median of 21, while 101 rounds of it take a second.
Compare() {
  local i p f wall=() cpu=() pw=() fw=() rounds=$RUNS
  if [ -n "${AGAINST:-}" ]; then
    # The row's own program runs, with the earlier build's binaries.
    RunFloor() {
      DBCOMP=$AGAINST_BUILD/dbcomp/dbcomp LJPRINT=$AGAINST_BUILD/ljprint/ljprint \
        DBFIND=$AGAINST_BUILD/dbfind/dbfind \
        LJPREVIEW=$AGAINST_BUILD/ljpreview/ljpreview RunProgram "$@"
    }
  fi
  for ((i = 0; i < rounds; ++i)); do
    if ((i % 2 == 0)); then
      p=$(RunProgram "$i"); f=$(RunFloor "$i")
    else
      f=$(RunFloor "$i"); p=$(RunProgram "$i")
    fi
    if ((i == 0 && ${p% *} < 10000 && rounds < SHORT_RUNS)); then
      rounds=$SHORT_RUNS
    fi
    pw+=("${p% *}"); fw+=("${f% *}")
    wall+=("$(awk -v p="${p% *}" -v f="${f% *}" 'BEGIN { printf "%.4f", p / f }')")
    cpu+=("$(awk -v p="${p#* }" -v f="${f#* }" 'BEGIN { printf "%.4f", p / f }')")
  done
  printf '%-34s %8.2f %8.2f %6.2f %6.2f %8s %8d %6d\n' "$1" \
    "$(printf '%s\n' "${pw[@]}" | Median | awk '{ print $1 / 1000 }')" \
    "$(printf '%s\n' "${fw[@]}" | Median | awk '{ print $1 / 1000 }')" \
    "$(printf '%s\n' "${wall[@]}" | Median)" \
    "$(printf '%s\n' "${cpu[@]}" | Median)" "$2" "$3" "$rounds"
}

# Row NAME DIR VARIABLE: the program that VARIABLE (DBCOMP, LJPRINT)
# names, in its dialogue, against the floor in DIR.
Row() {
  local name=$1 dir=$2 variable=$3
  (
    cd "$dir"
    RecordCalls "${!variable}"
    RunProgram() { TimeOnce "${!variable}"; }
    RunFloor() { TimeOnce "$FLOOR" calls.bin; }
    Compare "$name" "$(grep -c '^W' calls.txt)" "$(PeakKb "${!variable}")"
  )
}

# dbfind against cdbget: one lookup per process, a different key each round.
DbfindRow() {
  (
    cd "$WORK/mixed"
    "$DBCOMP" < answers > /dev/null
    cdbmake KEYS.cdb KEYS.tmp < KEYS.cdbmake
    Key() { echo "KEY$((($1 * 7919) % 15000))"; }
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$DBFIND" BENCH "$(Key "$1")"; }
    RunFloor() { STDIN_FILE=KEYS.cdb TimeOnce "$CDBGET" "$(Key "$1")"; }
    Compare "dbfind, one lookup (vs cdbget)" - "$(PeakKb "$DBFIND" BENCH KEY1234)"
  )
}

# dbcomp's command line against the physical floor: the source and the
# icon files read once, the data file and the index written in 1 MiB
# blocks under their temporary names, each fsynced, the directory fsynced,
# both renamed, the directory fsynced again.
DbcompCommandLineRow() {
  local name=$1 dir=$2 base=$3
  (
    cd "$dir"
    "$DBCOMP" "$base"
    local ops=(r "$base.DBL")
    for icon in *.ICN; do [ -e "$icon" ] && ops+=(r "$icon"); done
    ops+=(w "$base.DBS.new" "$(stat -c %s "$base.DBS")" s
          w "$base.IDX.new" "$(stat -c %s "$base.IDX")" s d .
          m "$base.DBS.new" "$base.DBS" m "$base.IDX.new" "$base.IDX" d .)
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$DBCOMP" "$base"; }
    RunFloor() { STDIN_FILE=/dev/null TimeOnce "$PHYSICAL" "${ops[@]}"; }
    Compare "$name" "$(WriteCount "$DBCOMP" "$base")" \
      "$(STDIN_FILE=/dev/null PeakKb "$DBCOMP" "$base")"
  )
}

# dbcomp's command line against cdbmake making a constant database of the
# same 15000 keys (each key's data its record's key line), which also
# writes a temporary, fsyncs and renames it.
DbcompCdbmakeRow() {
  (
    cd "$WORK/mixed"
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$DBCOMP" BENCH; }
    RunFloor() { STDIN_FILE=KEYS.cdbmake TimeOnce "$(command -v cdbmake)" KEYS.cdb KEYS.tmp; }
    Compare "dbcomp BENCH (vs cdbmake)" - "$(STDIN_FILE=/dev/null PeakKb "$DBCOMP" BENCH)"
  )
}

# ljprint's command line into a file against the physical floor (the
# text read once, the stream's byte count written in 1 MiB blocks), and
# against pr on the same text; both through `sh -c exec` for pr's
# redirection. LC_ALL=C: the stream of the dialogue, no conversion.
LjprintFloorRow() {
  (
    cd "$WORK/text1m"
    LC_ALL=C "$LJPRINT" -o OUT.PRN TEXT.TXT 2>/dev/null
    local size
    size=$(stat -c %s OUT.PRN)
    RunProgram() { STDIN_FILE=/dev/null LC_ALL=C TimeOnce "$LJPRINT" -o OUT.PRN TEXT.TXT 2>/dev/null; }
    # The output emptied first, as ljprint must: its memory is flat, so it
    # writes as it reads.
    RunFloor() { STDIN_FILE=/dev/null TimeOnce "$PHYSICAL" e OUT.PRN r TEXT.TXT w OUT.PRN "$size"; }
    Compare "ljprint -o FILE, 1,000,000 lines" \
      "$(LC_ALL=C WriteCount "$LJPRINT" -o OUT.PRN TEXT.TXT 2>/dev/null)" \
      "$(STDIN_FILE=/dev/null LC_ALL=C PeakKb "$LJPRINT" -o OUT.PRN TEXT.TXT 2>/dev/null)"
  )
}

LjprintPrRow() {
  (
    cd "$WORK/text1m"
    RunProgram() { STDIN_FILE=/dev/null TimeOnce /bin/sh -c "LC_ALL=C exec '$LJPRINT' -o - TEXT.TXT > OUT.PRN 2>/dev/null"; }
    RunFloor() { STDIN_FILE=/dev/null TimeOnce /bin/sh -c "exec pr TEXT.TXT > OUT.TXT"; }
    Compare "ljprint -o - > FILE (vs pr)" - \
      "$(STDIN_FILE=/dev/null LC_ALL=C PeakKb "$LJPRINT" -o OUT.PRN TEXT.TXT 2>/dev/null)"
  )
}

# ManyKeys: the 1000 words both dbfind-many rows look up, in `keys`,
# spread over the database by a stride prime to its 15000 keys.
ManyKeys() {
  local i
  keys=()
  for ((i = 0; i < 1000; ++i)); do keys+=("KEY$(((i * 7919) % 15000))"); done
}

# dbfind with 1000 words in one process against the tinycdb harness
# looking the same keys up in a constant database of the same keys.
DbfindManyRow() {
  (
    cd "$WORK/mixed"
    "$DBCOMP" BENCH
    [ -e KEYS.cdb ] || cdbmake KEYS.cdb KEYS.tmp < KEYS.cdbmake
    local keys
    ManyKeys
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$DBFIND" BENCH "${keys[@]}"; }
    RunFloor() { STDIN_FILE=/dev/null TimeOnce "$CDB_LOOKUP" KEYS.cdb "${keys[@]}"; }
    Compare "dbfind, 1000 words (vs tinycdb)" - \
      "$(STDIN_FILE=/dev/null PeakKb "$DBFIND" BENCH "${keys[@]}")"
  )
}

# The same row against the harness on a constant database whose data for
# each key is exactly what dbfind prints for it, so that both write the
# same bytes (the harness one line end more, after the last key): the row
# above measures dbfind's 231 KB of output against the harness's 27 KB.
# dbfind's output for all 15000 keys, split at the empty line between two
# words (no record of this database prints one), gives each key's data.
DbfindManySameRow() {
  (
    cd "$WORK/mixed"
    "$DBCOMP" BENCH
    local all=() keys i
    for ((i = 0; i < 15000; ++i)); do all+=("KEY$i"); done
    "$DBFIND" BENCH "${all[@]}" | LC_ALL=C awk '
      BEGIN { n = 0 }
      function put() { printf "+%d,%d:KEY%d->%s\n", length("KEY" n), length(data), n, data; }
      $0 == "" { put(); ++n; data = ""; next }
      { data = data $0 "\n" }
      END { put(); printf "\n" }' > SAME.cdbmake
    cdbmake SAME.cdb SAME.tmp < SAME.cdbmake
    ManyKeys
    cmp -s <("$CDB_LOOKUP" SAME.cdb "${keys[@]}") <("$DBFIND" BENCH "${keys[@]}"; echo) ||
      { echo "compare.sh: the harness does not print what dbfind prints" >&2; exit 1; }
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$DBFIND" BENCH "${keys[@]}"; }
    RunFloor() { STDIN_FILE=/dev/null TimeOnce "$CDB_LOOKUP" SAME.cdb "${keys[@]}"; }
    Compare "dbfind, 1000 words (same output)" - \
      "$(STDIN_FILE=/dev/null PeakKb "$DBFIND" BENCH "${keys[@]}")"
  )
}

# ljpreview's PDF of 1000 pages against the bare cairo program.
LjpreviewRow() {
  (
    cd "$WORK/pages"
    RunProgram() { STDIN_FILE=/dev/null TimeOnce "$LJPREVIEW" -o OUT.pdf PAGES.PRN; }
    RunFloor() { STDIN_FILE=/dev/null TimeOnce "$CAIRO_FLOOR" PAGES.PRN FLOOR.pdf; }
    Compare "ljpreview, 1000 pages PDF (vs cairo)" - \
      "$(STDIN_FILE=/dev/null PeakKb "$LJPREVIEW" -o OUT.pdf PAGES.PRN)"
  )
}

# The count of write(2) calls of one run of "$@" (standard input empty).
WriteCount() {
  strace -f -qq -c -e trace=write -o count.txt "$@" < /dev/null > /dev/null
  awk '$NF == "write" { print $4 }' count.txt
  rm count.txt
}

Wanted() { [ -z "$ROWS" ] || [[ " $ROWS " == *" $1 "* ]]; }

echo "in $WORK: $(df -T "$WORK" | awk 'NR == 2 { print $2 }'), load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
printf '%-34s %8s %8s %6s %6s %8s %8s %6s\n' row "prog ms" \
  "$([ -n "${AGAINST:-}" ] && echo "${AGAINST:0:7} ms" || echo "floor ms")" wall cpu writes "peak KB" rounds
if Wanted mixed; then
  Row "dbcomp, mixed, $(($(wc -c < "$WORK/mixed/BENCH.DBL") / 1000)) KB" "$WORK/mixed" DBCOMP
fi
if Wanted long; then
  Row "dbcomp, long text, $(($(wc -c < "$WORK/long/LONG.DBL") / 1000)) KB" "$WORK/long" DBCOMP
fi
if Wanted text1k; then Row "ljprint, 1,000 lines" "$WORK/text1k" LJPRINT; fi
if Wanted text1m; then Row "ljprint, 1,000,000 lines" "$WORK/text1m" LJPRINT; fi
if Wanted dbfind; then DbfindRow; fi
if Wanted mixed-cl; then DbcompCommandLineRow "dbcomp BENCH, mixed" "$WORK/mixed" BENCH; fi
if Wanted long-cl; then DbcompCommandLineRow "dbcomp LONG, long text" "$WORK/long" LONG; fi
if Wanted mixed-cdb; then DbcompCdbmakeRow; fi
if Wanted text1m-cl; then LjprintFloorRow; fi
if Wanted text1m-pr; then LjprintPrRow; fi
if Wanted dbfind-many; then DbfindManyRow; fi
if Wanted dbfind-many-same; then DbfindManySameRow; fi
if Wanted pages-pdf && [ -x "$CAIRO_FLOOR" ]; then LjpreviewRow; fi
