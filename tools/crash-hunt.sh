#!/usr/bin/env bash
# Hunts for crashes: random walks over the running application's screens
# (tests/Ui/Hunt) in the AddressSanitizer/UndefinedBehaviorSanitizer build,
# one walk after another for SECONDS in all. Each walk is a fresh process with
# its own seed: SEED for the first (a random one when none is given), then
# SEED+1, SEED+2, ... A walk that stops the program (a sanitizer report, a
# failed check, a signal) or fails its test ends the hunt: the script prints
# the seed and the step, the tail of the walk's log, and the command that
# walks it again.
#
#   tools/crash-hunt.sh SECONDS [SEED]
#
# BUILD_DIR (default build-asan, configured as tools/test-sanitized.sh does),
# WALK_SECONDS (default 120, the length of one walk) and JOBS can be set.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SECONDS [SEED]" >&2
  exit 2
fi
TOTAL=$1
SEED=${2:-$(od -An -N3 -tu4 /dev/urandom | tr -d ' ')}
BUILD_DIR=${BUILD_DIR:-build-asan}
WALK_SECONDS=${WALK_SECONDS:-120}
JOBS=${JOBS:-3}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON
fi
cmake --build "$BUILD_DIR" -j"$JOBS" --target ui_tests
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
LOGS="$BUILD_DIR/crash-hunt"
mkdir -p "$LOGS"

echo "crash hunt: ${TOTAL} s, first seed ${SEED}"
start=$(date +%s)
end=$((start + TOTAL))
seed=$SEED
walks=0
steps=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$((end - $(date +%s)))
  walk=$((left < WALK_SECONDS ? left : WALK_SECONDS))
  [ "$walk" -ge 1 ] || break
  log="$LOGS/walk-$seed.log"
  status=0
  QUORVANE_HUNT_SEED=$seed QUORVANE_HUNT_SECONDS=$walk QUORVANE_HUNT_STEPS=1000000000 \
    timeout --signal=ABRT $((walk + 240)) "$BUILD_DIR/tests/ui_tests" --gtest_filter='CrashHuntTest.*' \
    >"$log" 2>&1 || status=$?
  taken=$(grep -c '^hunt: step ' "$log" || true)
  walks=$((walks + 1))
  steps=$((steps + taken))
  if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$log"; then
    last=$(grep '^hunt: step ' "$log" | tail -n 1 || true)
    step=$(printf '%s\n' "$last" | sed -n 's/^hunt: step \([0-9]*\):.*/\1/p')
    echo "----- tail of $log"
    tail -n 80 "$log"
    echo "-----"
    echo "CRASH: seed ${seed}, step ${step:-?} (exit status ${status}): ${last#hunt: step *: }"
    echo "again: QUORVANE_HUNT_SEED=${seed} QUORVANE_HUNT_STEPS=${step:-1000} QT_QPA_PLATFORM=offscreen" \
      "$BUILD_DIR/tests/ui_tests --gtest_filter='CrashHuntTest.*'"
    echo "crash hunt: ${walks} walks, ${steps} steps in $(($(date +%s) - start)) s before the crash"
    exit 1
  fi
  echo "walk seed ${seed}: ${taken} steps, clean"
  rm -f "$log"
  seed=$((seed + 1))
done
echo "crash hunt: ${walks} walks (seeds ${SEED}..$((seed - 1))), ${steps} steps in $(($(date +%s) - start)) s, no crash"
