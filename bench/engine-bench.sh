#!/usr/bin/env bash
# The backup engine's own overhead: a whole Zip backup through the core
# instance (measuring, progress reports, syncing and naming the file, the
# monitor's scan) against the Zip tree archiver alone on the same tree, both
# in one process (engine-bench), and `qvtool zip` on the same tree for
# reference. The tree is the one bench/zip-bench.sh generates (bench/common.sh).
# Target: engine overhead below 5 %.
#
# usage: bench/engine-bench.sh [BUILD_DIR]     (default: build-bench)
# The build folder is configured with -DQUORVANE_BENCH=ON and engine-bench and
# qvtool are built in it.
# environment: ROUNDS (3), SMALL_FILES (4000), LARGE_MB (64), KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
ROUNDS="${ROUNDS:-3}"
SMALL_FILES="${SMALL_FILES:-4000}"
LARGE_MB="${LARGE_MB:-64}"

command -v python3 >/dev/null || { echo "python3 is missing (tools/install-deps.sh)" >&2; exit 2; }
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target engine-bench qvtool >/dev/null

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-engine-bench-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# shellcheck source=SCRIPTDIR/common.sh
source "$ROOT/bench/common.sh"
generate_tree "$SCRATCH/src/Tree" "$SMALL_FILES" "$LARGE_MB"

echo
echo "qvtool zip ($ROUNDS rounds, best time):"
read -r best _ < <(best_of "rm -f '$SCRATCH/q.zip'" "$BUILD/qvtool" zip "$SCRATCH/src/Tree" "$SCRATCH/q.zip")
rm -f "$SCRATCH/q.zip"
printf '  qvtool zip   %8.3f s\n' "$best"

echo
echo "engine against the archiver alone, one process ($ROUNDS rounds):"
mkdir "$SCRATCH/engine"
"$BUILD/engine-bench" "$SCRATCH/src/Tree" "$SCRATCH/engine" "$ROUNDS"
