#!/usr/bin/env bash
# The History list against the number of backups: 100 backups and 10,000 (of
# 500 items), each opened, reloaded on "History" and scrolled from top to bottom
# in an offscreen window (history-list-bench). Prints the cost of opening, of
# the history's rebuild after a scan, of one reload and of one scroll step at
# both sizes. Target: the 10,000-backup reload and scroll step at most twice the
# 100-backup ones; the exit status is 1 otherwise.
#
# usage: bench/history-list-bench.sh [BUILD_DIR]     (default: build-bench)
# The build folder is configured with -DQUORVANE_BENCH=ON and history-list-bench is built in it.
# environment: ROUNDS (3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target history-list-bench >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD/history-list-bench" "${ROUNDS:-3}"
