#!/usr/bin/env bash
# Encrypted backup speed against Zip backup speed, side by side in one run.
#
# Generates the same tree as bench/zip-bench.sh (bench/common.sh, so both
# benchmarks always measure the same kind of tree), then
# times `qvtool zip` and `qvtool encrypt` on it, and `qvtool unzip` and
# `qvtool decrypt` on their outputs when qvtool has those commands. Prints the
# best time of each over a few rounds and the ratios (encrypted / Zip; the
# target is at most 1.10). Peak memory is printed when GNU time is installed.
#
# usage: bench/encrypt-bench.sh [QVTOOL]     (default: build/qvtool)
# environment: ROUNDS (3), SMALL_FILES (4000), LARGE_MB (64), KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QVTOOL="${1:-$ROOT/build/qvtool}"
ROUNDS="${ROUNDS:-3}"
SMALL_FILES="${SMALL_FILES:-4000}"
LARGE_MB="${LARGE_MB:-64}"
# A fixed development key: the benchmark measures speed, not secrecy.
KEY_HEX="$(printf '%064x' 1)"

[ -x "$QVTOOL" ] || { echo "qvtool not found at $QVTOOL (build it, or pass its path)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing (tools/install-deps.sh)" >&2; exit 2; }
COMMANDS="$({ "$QVTOOL" 2>&1 || true; })"
for command in zip encrypt; do
  grep -q "qvtool $command " <<<"$COMMANDS" || { echo "qvtool has no $command command" >&2; exit 2; }
done

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-encrypt-bench-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# shellcheck source=SCRIPTDIR/common.sh
source "$ROOT/bench/common.sh"
generate_tree "$SCRATCH/src/Tree" "$SMALL_FILES" "$LARGE_MB"

# Rounds alternate between the two sides' commands only across runs of best_of;
# both read the same warm tree.
echo
echo "backing up ($ROUNDS rounds, best time):"
read -r z_time z_rss < <(best_of "rm -f '$SCRATCH/q.zip'" "$QVTOOL" zip "$SCRATCH/src/Tree" "$SCRATCH/q.zip")
read -r e_time e_rss < <(best_of "rm -f '$SCRATCH/q.encrypted'" \
  "$QVTOOL" encrypt "$SCRATCH/src/Tree" "$SCRATCH/q.encrypted" --key-hex "$KEY_HEX")
printf '  qvtool zip      %8.3f s  peak RSS %s KiB  output %s bytes\n' "$z_time" "$z_rss" "$(stat -c %s "$SCRATCH/q.zip")"
printf '  qvtool encrypt  %8.3f s  peak RSS %s KiB  output %s bytes\n' "$e_time" "$e_rss" \
  "$(stat -c %s "$SCRATCH/q.encrypted")"
echo "  ratio encrypt/zip: $(ratio "$e_time" "$z_time")  (target: at most 1.10)"

if grep -q "qvtool unzip " <<<"$COMMANDS" && grep -q "qvtool decrypt " <<<"$COMMANDS"; then
  echo
  echo "extracting ($ROUNDS rounds, best time):"
  read -r u_time u_rss < <(best_of "rm -rf '$SCRATCH/u'; mkdir '$SCRATCH/u'" "$QVTOOL" unzip "$SCRATCH/q.zip" "$SCRATCH/u")
  read -r d_time d_rss < <(best_of "rm -rf '$SCRATCH/d'; mkdir '$SCRATCH/d'" \
    "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$SCRATCH/d" --key-hex "$KEY_HEX")
  printf '  qvtool unzip    %8.3f s  peak RSS %s KiB\n' "$u_time" "$u_rss"
  printf '  qvtool decrypt  %8.3f s  peak RSS %s KiB\n' "$d_time" "$d_rss"
  echo "  ratio decrypt/unzip: $(ratio "$d_time" "$u_time")  (target: at most 1.10)"
  if diff -r "$SCRATCH/u" "$SCRATCH/d" >/dev/null; then
    echo "  both extractions are identical"
  else
    echo "  WARNING: the two extractions differ" >&2
  fi
else
  echo
  echo "qvtool has no unzip or decrypt command: extraction not timed"
fi
