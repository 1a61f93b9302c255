#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UBSan) and
# runs each for a bounded time on a copy of its seed corpus. Exits
# non-zero on any finding; the input that found it is left in
# $BUILD_DIR/findings/<target>/ to be kept under fuzz/corpus/<target>/ as a
# regression case once fixed.
#
#   bash fuzz/run_all.sh                 # every target, 60 s each
#   FUZZ_SECONDS=10 bash fuzz/run_all.sh scanner_fuzzer
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
TARGETS=(text_file_fuzzer text_number_fuzzer scanner_fuzzer
         compile_pass_fuzzer page_layout_fuzzer dbfind_fuzzer
         stream_parser_fuzzer convert_text_fuzzer)
if [ "$#" -gt 0 ]; then TARGETS=("$@"); fi

mkdir -p "$BUILD_DIR"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDBTOOLS_FUZZERS=ON -DDBTOOLS_SANITIZE=ON -DDBTOOLS_BENCHMARKS=OFF \
  > "$BUILD_DIR/configure.log" 2>&1 || { cat "$BUILD_DIR/configure.log"; exit 1; }
cmake --build "$BUILD_DIR" --target fuzzers

# Longest input per target: the text reader needs long lines (its buffer's
# end is put into the text by the target itself); the compile pass needs records that can pass the 16000-byte
# RecordBuffer.
max_len() {
  case "$1" in
    text_file_fuzzer) echo 40000 ;;
    compile_pass_fuzzer) echo 20000 ;;
    *) echo 4096 ;;
  esac
}

failed=()
for target in "${TARGETS[@]}"; do
  binary="$BUILD_DIR/fuzz/$target"
  [ -x "$binary" ] || { echo "missing fuzz target $target"; failed+=("$target"); continue; }
  work="$BUILD_DIR/fuzz-work/$target"
  findings="$BUILD_DIR/findings/$target"
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp -r "$ROOT/fuzz/corpus/$target/." "$work/"
  # A failure is thrown and caught in the target, every frame unwound:
  # leak checks are on for every target.
  leaks=1
  echo "== $target: ${SECONDS_EACH}s"
  if ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=1" \
     UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
     "$binary" -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$target")" \
       -timeout=10 -rss_limit_mb=2048 -detect_leaks=$leaks \
       -artifact_prefix="$findings/" -print_final_stats=1 \
       "$work" > "$BUILD_DIR/$target.log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$BUILD_DIR/$target.log" || true
  else
    echo "FINDING in $target (log: $BUILD_DIR/$target.log)"
    tail -40 "$BUILD_DIR/$target.log"
    failed+=("$target")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing passed: ${TARGETS[*]}"
