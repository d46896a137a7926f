#!/usr/bin/env bash
# Zip backup speed against Info-ZIP, side by side in one run.
#
# Generates a tree (many small text files, a few large compressible and
# incompressible files), archives it with `qvtool zip` and with
# `zip -r -q -y` at the same compression level (the library default, 6), and
# prints the best time of each over a few rounds and their ratio (qvtool / zip;
# the target is at most 1.0). When qvtool has an `unzip` command, extraction is
# timed against `unzip -q` the same way. Peak memory is printed when GNU time
# is installed.
#
# usage: bench/zip-bench.sh [QVTOOL]     (default: build/qvtool)
# environment: ROUNDS (3), SMALL_FILES (4000), LARGE_MB (64), KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QVTOOL="${1:-$ROOT/build/qvtool}"
ROUNDS="${ROUNDS:-3}"
SMALL_FILES="${SMALL_FILES:-4000}"
LARGE_MB="${LARGE_MB:-64}"

[ -x "$QVTOOL" ] || { echo "qvtool not found at $QVTOOL (build it, or pass its path)" >&2; exit 2; }
for tool in zip unzip python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-zip-bench-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# shellcheck source=SCRIPTDIR/common.sh
source "$ROOT/bench/common.sh"
generate_tree "$SCRATCH/src/Tree" "$SMALL_FILES" "$LARGE_MB"

echo
echo "archiving ($ROUNDS rounds, best time):"
read -r q_time q_rss < <(best_of "rm -f '$SCRATCH/q.zip'" "$QVTOOL" zip "$SCRATCH/src/Tree" "$SCRATCH/q.zip")
read -r z_time z_rss < <(best_of "rm -f '$SCRATCH/z.zip'" sh -c "cd '$SCRATCH/src' && exec zip -6 -r -q -y '$SCRATCH/z.zip' Tree")
printf '  qvtool zip     %8.3f s  peak RSS %s KiB  archive %s bytes\n' "$q_time" "$q_rss" "$(stat -c %s "$SCRATCH/q.zip")"
printf '  zip -r -q -y   %8.3f s  peak RSS %s KiB  archive %s bytes\n' "$z_time" "$z_rss" "$(stat -c %s "$SCRATCH/z.zip")"
echo "  ratio qvtool/zip: $(ratio "$q_time" "$z_time")"

if { "$QVTOOL" 2>&1 || true; } | grep -q "qvtool unzip "; then
  echo
  echo "extracting the archive qvtool wrote ($ROUNDS rounds, best time):"
  read -r qu_time qu_rss < <(best_of "rm -rf '$SCRATCH/qu'; mkdir '$SCRATCH/qu'" "$QVTOOL" unzip "$SCRATCH/q.zip" "$SCRATCH/qu")
  read -r zu_time zu_rss < <(best_of "rm -rf '$SCRATCH/zu'; mkdir '$SCRATCH/zu'" unzip -q "$SCRATCH/q.zip" -d "$SCRATCH/zu")
  printf '  qvtool unzip   %8.3f s  peak RSS %s KiB\n' "$qu_time" "$qu_rss"
  printf '  unzip -q       %8.3f s  peak RSS %s KiB\n' "$zu_time" "$zu_rss"
  echo "  ratio qvtool/unzip: $(ratio "$qu_time" "$zu_time")"
else
  echo
  echo "qvtool has no unzip command: extraction not timed"
fi
