#!/usr/bin/env bash
# The Files screen's list against the number of items: the list over 50 items
# and over 5,000, each opened, all selected, reloaded after single selection
# changes and scrolled from top to bottom in an offscreen window
# (places-list-bench). Prints the cost of opening, of selecting all, of one
# reload and of one scroll step at both sizes. Target: the 5,000-item reload
# and scroll step at most twice the 50-item ones; the exit status is 1 otherwise.
#
# usage: bench/places-list-bench.sh [BUILD_DIR]     (default: build-bench)
# The build folder is configured with -DQUORVANE_BENCH=ON and places-list-bench is built in it.
# environment: ROUNDS (3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target places-list-bench >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD/places-list-bench" "${ROUNDS:-3}"
