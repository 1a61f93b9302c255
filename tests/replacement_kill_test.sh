#!/usr/bin/env bash
# replacement_kill_test.sh DBCOMP DBFIND EXAMPLES: a command-line run of
# dbcomp killed at any instant leaves the earlier pair or the new one,
# whole. Each run replaces an earlier pair of a source with icons by a new
# one and is killed by SIGKILL: once at each system call of a complete run
# in turn (strace injects the signal at the K-th call of that name), then
# at random moments. After each kill:
#   - dbfind --check finds the files sound, and either reads them quietly
#     or says that dbcomp must be run to finish the replacement;
#   - what dbfind reads (the data file with the index, or with the index
#     that waits as NAME.IDX.new) is byte for byte the earlier pair or the
#     new one, and --dump shows that pair's dump;
#   - the next run, failing (a missing icon), leaves a whole pair, sound,
#     with no temporary and no lock file; the one after it, succeeding,
#     leaves the new pair and nothing else.
set -u
shopt -s nullglob dotglob
dbcomp=$1
dbfind=$2
examples=$3
random_runs=${RANDOM_KILLS:-200}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

# The example and `records` generated records of every kind, an icon item
# every fifth record, with the suffix in each key so that two sources differ.
make_source() {
  local records=$1 tag=$2
  sed '/^\.EOF/,$d' "$examples/FRUIT.DBL"
  awk -v n="$records" -v tag="$tag" 'BEGIN {
    for (r = 0; r < n; r++) {
      if (r % 5 == 4) { printf ":LOGO,%s%d\r\n>4 0 16 16\r\n", tag, r; continue }
      printf ":%s%d,W%d,X%d\r\n", tag, r, r, r
      if (r % 3 == 0) printf "single line %d\r\n", r
      else if (r % 3 == 1) printf ">2 %d param\r\ntext %d\r\nmore\r\n", r, r
      else printf ">1 0\r\nword%d, other/third\r\n", r
    }
    printf ".EOF\r\n"
  }'
}

# reference DIR SOURCE: compiles SOURCE as FRUIT in DIR and dumps it.
reference() {
  mkdir -p "$1"
  cp "$examples/LOGO.ICN" "$1/"
  cp "$2" "$1/FRUIT.DBL"
  (cd "$1" && "$dbcomp" FRUIT && "$dbfind" --dump FRUIT >dump) ||
    { echo "cannot compile the reference in $1"; exit 1; }
}

# The earlier pair, the new source beside it and its icon, nothing else.
make_start() {
  rm -rf "$work/start"
  mkdir "$work/start"
  cp "$work/earlier/FRUIT.DBS" "$work/earlier/FRUIT.IDX" \
    "$examples/LOGO.ICN" "$work/start/"
  cp "$1" "$work/start/FRUIT.DBL"
}

reset_run_dir() {
  rm -rf "$work/run"
  cp -a "$work/start" "$work/run"
}

# Whether files $1 and $2 are byte for byte reference pair $3's.
same_pair() {
  cmp -s "$1" "$work/$3/FRUIT.DBS" && cmp -s "$2" "$work/$3/FRUIT.IDX"
}

# The files in the run directory, one line.
listing() {
  local f line=
  for f in "$work/run"/*; do line+="${f##*/} "; done
  printf '%s' "$line"
}

# The checks after a kill; $1 names the kill.
check_after_kill() {
  local what=$1 run=$work/run
  checks=$((checks + 1))
  local out err code
  out=$(cd "$run" && "$dbfind" --check FRUIT 2>"$work/err")
  code=$?
  err=$(<"$work/err")
  case $code in
    0) [ -z "$err" ] || fail "$what" "--check warned: $err" ;;
    1) case $err in
         *"run dbcomp FRUIT to finish the replacement"*) ;;
         *) fail "$what" "--check exit 1 without the advice: $out $err" ;;
       esac ;;
    *) fail "$what" "--check exit $code: $out $err" ;;
  esac
  case $out in
    "FRUIT: sound:"*) ;;
    *) fail "$what" "--check: $out" ;;
  esac

  # The pair dbfind reads: an index that waits stands for the index.
  local index=$run/FRUIT.IDX which=
  if [ -e "$run/FRUIT.IDX.new" ] && [ ! -e "$run/FRUIT.DBS.new" ]; then
    index=$run/FRUIT.IDX.new
  fi
  if same_pair "$run/FRUIT.DBS" "$index" earlier; then
    which=earlier
  elif same_pair "$run/FRUIT.DBS" "$index" new; then
    which=new
  else
    fail "$what" "a mixed or broken pair: $(listing)"
  fi
  if [ -n "$which" ]; then
    (cd "$run" && "$dbfind" --dump FRUIT >"$work/dump" 2>/dev/null)
    cmp -s "$work/dump" "$work/$which/dump" ||
      fail "$what" "--dump is not the $which pair's"
  fi

  # The next run fails (an icon missing) and still leaves a whole pair.
  mv "$run/FRUIT.DBL" "$run/FRUIT.DBL.keep"
  printf ':NONE\r\n>4 0\r\n' >"$run/FRUIT.DBL"
  (cd "$run" && "$dbcomp" FRUIT 2>/dev/null)
  code=$?
  mv "$run/FRUIT.DBL.keep" "$run/FRUIT.DBL"
  [ "$code" = 2 ] || fail "$what" "the failing run ended with $code"
  if ! same_pair "$run/FRUIT.DBS" "$run/FRUIT.IDX" earlier &&
     ! same_pair "$run/FRUIT.DBS" "$run/FRUIT.IDX" new; then
    fail "$what" "the failing next run left a mixed pair: $(listing)"
  fi
  (cd "$run" && "$dbfind" --check FRUIT >/dev/null 2>&1) ||
    fail "$what" "--check after the failing run"
  [ "$(listing)" = "FRUIT.DBL FRUIT.DBS FRUIT.IDX LOGO.ICN " ] ||
    fail "$what" "left after the failing run: $(listing)"

  # The one after it succeeds: the new pair, nothing else.
  (cd "$run" && "$dbcomp" FRUIT) || fail "$what" "the next run failed"
  same_pair "$run/FRUIT.DBS" "$run/FRUIT.IDX" new ||
    fail "$what" "the next run did not leave the new pair"
  [ "$(listing)" = "FRUIT.DBL FRUIT.DBS FRUIT.IDX LOGO.ICN " ] ||
    fail "$what" "left after the next run: $(listing)"
}

make_source 3 E >"$work/earlier.dbl"
make_source 2 N >"$work/new.dbl"
reference "$work/earlier" "$work/earlier.dbl"
reference "$work/new" "$work/new.dbl"
make_start "$work/new.dbl"
cmp -s "$work/earlier/FRUIT.DBS" "$work/new/FRUIT.DBS" && exit 1

# The system calls of a complete run, each name with its count.
reset_run_dir
(cd "$work/run" && strace -f -qq -o "$work/trace" "$dbcomp" FRUIT) ||
  { echo "the traced run failed"; exit 1; }
same_pair "$work/run/FRUIT.DBS" "$work/run/FRUIT.IDX" new ||
  { echo "the traced run did not leave the new pair"; exit 1; }
sed -nE 's/^[0-9]+ +([a-z_0-9]+)\(.*/\1/p' "$work/trace" | sort | uniq -c \
  >"$work/calls"
total=0
while read -r count call; do
  for ((k = 1; k <= count; k++)); do
    reset_run_dir
    # The braces take the shell's own note of the killed job.
    { (cd "$work/run" &&
      strace -f -qq -o /dev/null -e trace="$call" \
        -e inject="$call":signal=SIGKILL:when=$k "$dbcomp" FRUIT); } \
      >/dev/null 2>&1
    check_after_kill "$call #$k"
    total=$((total + 1))
  done
done <"$work/calls"
echo "killed at each of $total system calls"
[ "$total" -ge 100 ] || fail "strace" "only $total calls listed"
grep -qw rename "$work/calls" || fail "strace" "no rename listed"

# SIGKILL at random moments of a larger run, over about its whole length.
make_source 1000 N >"$work/new.dbl"
reference "$work/new" "$work/new.dbl"
make_start "$work/new.dbl"
reset_run_dir
start=$(date +%s%N)
(cd "$work/run" && "$dbcomp" FRUIT)
span_us=$((($(date +%s%N) - start) / 1000 + 1000))
for ((i = 1; i <= random_runs; i++)); do
  reset_run_dir
  # At least 1 us: a timeout of 0 would be none.
  delay_us=$(((RANDOM * 32768 + RANDOM) % span_us + 1))
  delay=$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))
  { (cd "$work/run" &&
    timeout --foreground -s KILL "$delay" "$dbcomp" FRUIT); } >/dev/null 2>&1
  check_after_kill "random kill $i after ${delay_us} us"
done
echo "killed $random_runs runs at random moments within $span_us us"

echo "$checks kills checked, $failures failures"
[ "$failures" = 0 ]
