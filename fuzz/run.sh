#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (ASan + UBSan) into ./build-fuzz and
# runs each target for the given number of seconds.
#
#   fuzz/run.sh [seconds-per-target] [target ...]
#
# Defaults: 60 seconds, every target. PARALLEL (default 3) targets run at once.
# Each run starts from fuzz/corpus/<target> and fuzz/regressions/<target>; new
# inputs go to build-fuzz/corpus/<target>, crashes and hangs to
# build-fuzz/findings/<target>/ (move the ones worth keeping to
# fuzz/regressions/<target>/, named after what they trigger). Logs are in
# build-fuzz/logs/, sandboxes in build-fuzz/tmp/. Exits non-zero when any
# target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
BUILD_DIR=${BUILD_DIR:-build-fuzz}
PARALLEL=${PARALLEL:-3}
ALL_TARGETS=(zip_reader zip_tree star_records key_file apple_double places_json settings_json dropbox_info decryptor layout_parser)
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=("${ALL_TARGETS[@]}"); fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZE=ON -DBUILD_TESTING=OFF \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
cmake --build "$BUILD_DIR" --target $(printf 'fuzz_%s ' "${TARGETS[@]}")

# The sandboxes of runs that crashed stay behind: keep them inside the build folder.
export TMPDIR="$PWD/$BUILD_DIR/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$BUILD_DIR/logs"

run_one() {
  local name=$1
  local corpus="$BUILD_DIR/corpus/$name" findings="$BUILD_DIR/findings/$name"
  mkdir -p "$corpus" "$findings" "fuzz/corpus/$name" "fuzz/regressions/$name"
  # libFuzzer stops at the first finding; start it again until the time is used up.
  local end=$(( $(date +%s) + SECONDS_PER_TARGET )) status=0
  while [ "$(date +%s)" -lt "$end" ]; do
    local left=$(( end - $(date +%s) ))
    if "$BUILD_DIR/fuzz/fuzz_$name" "$corpus" "fuzz/corpus/$name" "fuzz/regressions/$name" \
         -max_total_time="$left" -timeout=25 -rss_limit_mb=2560 -max_len=65536 \
         -artifact_prefix="$findings/" -print_final_stats=1 \
         >> "$BUILD_DIR/logs/$name.log" 2>&1; then
      :
    else
      status=1
    fi
  done
  echo "$name: $(ls "$findings" | wc -l) finding(s), $(ls "$corpus" | wc -l) corpus inputs, log $BUILD_DIR/logs/$name.log"
  return $status
}

failed=0
running=0
for name in "${TARGETS[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
