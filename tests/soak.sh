#!/usr/bin/env bash
# The soak: dbcomp on the largest source (15000 keys and three more, which
# are reported as left out with exit 1, records up to the
# RecordBuffer's 16000 bytes, a data file of about 80 MB) and ljprint on a
# text of several gigabytes read from a pipe, both under a pseudo-
# terminal. Checks the results against figures computed independently
# (dbfind --check, the data file's size, the printer stream's bytes and
# pages counted as it streams through a FIFO, so nothing huge is stored)
# and that peak memory is the same for a small and the large run.
#
#   bash tests/soak.sh                 # 4000 MB of text
#   SOAK_TEXT_MB=500 bash tests/soak.sh
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-soak}"
TEXT_MB="${SOAK_TEXT_MB:-4000}"

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDBTOOLS_BENCHMARKS=OFF > /dev/null
cmake --build "$BUILD_DIR" --target dbcomp ljprint dbfind soak_driver

WORK="$(mktemp -d "${TMPDIR:-/tmp}/dbtools-soak.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/dbcomp" "$WORK/ljprint"

status=0
"$BUILD_DIR/tests/soak_driver" dbcomp "$BUILD_DIR/dbcomp/dbcomp" \
  "$BUILD_DIR/dbfind/dbfind" "$WORK/dbcomp" || status=1
rm -rf "$WORK/dbcomp"
"$BUILD_DIR/tests/soak_driver" ljprint "$BUILD_DIR/ljprint/ljprint" \
  "$WORK/ljprint" "$TEXT_MB" || status=1
if [ "$status" -ne 0 ]; then echo "soak FAILED"; else echo "soak passed"; fi
exit "$status"
