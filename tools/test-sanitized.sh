#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-asan (reused between runs) and runs every test. Any sanitizer
# report stops the test that hit it, so the run fails. Extra arguments go to ctest.
#
# SANITIZER=thread builds with ThreadSanitizer into ./build-tsan instead and runs the
# tests of the layers below the views (the archive workers, the background work and
# the core): Qt's widgets are not built for ThreadSanitizer, so their tests would only
# report the library's own synchronisation.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
if [ "${SANITIZER:-address}" = thread ]; then
  BUILD_DIR=${BUILD_DIR:-build-tsan}
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE_THREAD=ON
  fi
  cmake --build "$BUILD_DIR" -j"$JOBS" --target platform_tests common_tests core_tests
  # Qt and GLib are not built for the sanitizer: tools/tsan.supp.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp}
  cd "$BUILD_DIR"
  ctest --output-on-failure -j"$JOBS" --timeout 900 -R '^(platform|common|core)_tests\.' "$@"
  exit
fi
BUILD_DIR=${BUILD_DIR:-build-asan}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON
fi
cmake --build "$BUILD_DIR" -j"$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
# Leaks in libraries that are not ours: tools/lsan.supp.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure -j"$JOBS" --timeout 900 "$@"
