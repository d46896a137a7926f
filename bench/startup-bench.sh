#!/usr/bin/env bash
# Start-up of the built program from outside: the time from the launch to its
# first painted window, and its peak memory (RSS) then and a few seconds later,
# once its destinations are scanned; for an empty start and for 1,000 items
# with 10,000 backups on disk (made by the bench). Each start runs offscreen in
# a private HOME with its own session bus and ends with SIGTERM
# (startup-bench.py does the runs). Prints the medians side by side.
#
# usage: bench/startup-bench.sh [BUILD_DIR]     (default: build)
# The program is built in the build folder first.
# environment: ROUNDS (5), SETTLE seconds (3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target quorvane >/dev/null
python3 "$ROOT/bench/startup-bench.py" "$BUILD/quorvane" "${ROUNDS:-5}" "${SETTLE:-3}"
