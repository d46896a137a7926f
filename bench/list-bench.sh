#!/usr/bin/env bash
# The list view's cost against its length: a list of 1,000 rows and one of
# 100,000 rows, each opened, scrolled from top to bottom and reloaded in an
# offscreen window (list-bench). Prints the time of one scroll step and of one
# reload at both lengths. Target: the 100,000-row figures at most twice the
# 1,000-row ones (views only for the visible rows, geometry from counts); the
# exit status is 1 otherwise.
#
# usage: bench/list-bench.sh [BUILD_DIR]     (default: build-bench)
# The build folder is configured with -DQUORVANE_BENCH=ON and list-bench is built in it.
# environment: ROUNDS (3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target list-bench >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD/list-bench" "${ROUNDS:-3}"
