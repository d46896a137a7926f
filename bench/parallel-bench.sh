#!/usr/bin/env bash
# Zip and encrypted backups on every core against other archivers, side by side in one run.
#
# Generates a mixed tree (bench/common.sh: source code in many small files, logs and text,
# photos and random data that do not compress, one large file of compressible and random
# stretches) and times on it, best of ROUNDS rounds:
#   archiving  - `qvtool zip` and `qvtool encrypt` with the default worker count and with one
#                worker (QUORVANE_WORKERS=1); `zip -r -q -y` at level 6 (the library default);
#                `7z a -tzip -mmt=on` at its default level; `tar -cf - | pigz` at level 6
#                (left out when pigz is not installed);
#   extracting - `qvtool unzip` and `unzip -q` of the same archive (ours), `qvtool decrypt` of ours.
# With BASELINE_QVTOOL, the qvtool commands also run with that (older) build, so that one
# worker can be compared with it. Prints a table (wall time, peak RSS, output size) and then each
# goal's ratio, marked met or missed. Every archive of ours is checked outside the timing:
# `unzip -tq`, and every extraction (and a decryption of each encrypted backup) is compared
# with the tree by `diff -r`.
#
# A round runs every command once, so that a burst of load from elsewhere on the machine slows
# one round of several commands rather than every round of one. Peak RSS is the largest of the
# rounds; for the pipeline it is the larger of tar's and pigz's.
# Exits with 1 when a command fails or an output is wrong; a missed goal is only reported.
#
# usage: bench/parallel-bench.sh [QVTOOL]     (default: build/qvtool)
# environment: ROUNDS (3), TREE_MB (300: the tree's size in MiB), BASELINE_QVTOOL (an older
#              qvtool), NOISE (0.05: how much slower than the baseline still counts as "no
#              slower"), KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QVTOOL="${1:-$ROOT/build/qvtool}"
PASSES="${ROUNDS:-3}"
ROUNDS=1  # best_of times one run: the passes below make the rounds
TREE_MB="${TREE_MB:-300}"
BASELINE_QVTOOL="${BASELINE_QVTOOL:-}"
NOISE="${NOISE:-0.05}"
# A fixed development key: the benchmark measures speed, not secrecy.
KEY_HEX="$(printf '%064x' 1)"
# The "default" rows must use the machine's processor count, whatever the caller's shell says.
unset QUORVANE_WORKERS
CORES="$(nproc)"

[ -x "$QVTOOL" ] || { echo "qvtool not found at $QVTOOL (build it, or pass its path)" >&2; exit 2; }
if [ -n "$BASELINE_QVTOOL" ] && [ ! -x "$BASELINE_QVTOOL" ]; then
  echo "baseline qvtool not found at $BASELINE_QVTOOL" >&2
  exit 2
fi
for tool in zip unzip 7z tar python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
HAVE_PIGZ=1
if ! command -v pigz >/dev/null; then
  HAVE_PIGZ=0
  echo "pigz is missing: tar | pigz is left out (install it with: apt-get install pigz)" >&2
fi
for qvtool in "$QVTOOL" ${BASELINE_QVTOOL:+"$BASELINE_QVTOOL"}; do
  commands="$({ "$qvtool" 2>&1 || true; })"
  for command in zip unzip encrypt decrypt; do
    grep -q "qvtool $command " <<<"$commands" || { echo "$qvtool has no $command command" >&2; exit 2; }
  done
done

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-parallel-bench-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# Up to about ten archives and a few extractions of the tree are on disk at once.
free_mb=$(df -Pm "$SCRATCH" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt $((TREE_MB * 16)) ]; then
  echo "less than $((TREE_MB * 16)) MB free in $SCRATCH" >&2
  exit 2
fi

# shellcheck source=SCRIPTDIR/common.sh
source "$ROOT/bench/common.sh"
SRC="$SCRATCH/src"
generate_mixed_tree "$SRC/Tree" "$TREE_MB"
[ -n "$GNU_TIME" ] || echo "GNU time is missing: no peak RSS, and the memory goal is not judged" >&2

declare -A TIME RSS LABEL OUTPUT
KEYS=()
mib() { python3 -c "print('%.1f' % ($1 / 1048576))"; }

# measure KEY LABEL OUTPUT SETUP COMMAND...: times one run of the command (best_of) after the
# setup, which removes OUTPUT; a run that fails or leaves no OUTPUT stops the benchmark. Keeps the
# best time and the largest peak RSS so far under KEY.
measure() {
  local key="$1" label="$2" output="$3" setup="$4"
  shift 4
  local wall rss
  # Every run starts with nothing left to write back from the one before.
  # A failing command ends best_of (set -e) before it prints anything. Progress reports on
  # stderr would break up the output: they are shown only when the command fails.
  if ! read -r wall rss < <(best_of "$setup; sync" "$@" 2>"$SCRATCH/stderr.log") ||
    [ ! -e "$output" ]; then
    echo "FAILED: $label ($*)" >&2
    tail -20 "$SCRATCH/stderr.log" >&2
    exit 1
  fi
  if [ -z "${TIME[$key]:-}" ]; then
    KEYS+=("$key")
    LABEL[$key]=$label
    OUTPUT[$key]=$output
    TIME[$key]=$wall
    RSS[$key]=$rss
  else
    TIME[$key]=$(python3 -c "print(min($wall, ${TIME[$key]}))")
    [ -z "$GNU_TIME" ] || [ "$rss" -le "${RSS[$key]}" ] || RSS[$key]=$rss
  fi
}

# One round: every command once.
run_round() {
  measure zip "qvtool zip" "$SCRATCH/q.zip" "rm -f '$SCRATCH/q.zip'" \
    "$QVTOOL" zip "$SRC/Tree" "$SCRATCH/q.zip"
  measure zip1 "qvtool zip, 1 worker" "$SCRATCH/q1.zip" "rm -f '$SCRATCH/q1.zip'" \
    env QUORVANE_WORKERS=1 "$QVTOOL" zip "$SRC/Tree" "$SCRATCH/q1.zip"
  measure encrypt "qvtool encrypt" "$SCRATCH/q.encrypted" "rm -f '$SCRATCH/q.encrypted'" \
    "$QVTOOL" encrypt "$SRC/Tree" "$SCRATCH/q.encrypted" --key-hex "$KEY_HEX"
  measure encrypt1 "qvtool encrypt, 1 worker" "$SCRATCH/q1.encrypted" "rm -f '$SCRATCH/q1.encrypted'" \
    env QUORVANE_WORKERS=1 "$QVTOOL" encrypt "$SRC/Tree" "$SCRATCH/q1.encrypted" --key-hex "$KEY_HEX"
  measure zipr "zip -r -q -y (level 6)" "$SCRATCH/z.zip" "rm -f '$SCRATCH/z.zip'" \
    sh -c "cd '$SRC' && exec zip -6 -r -q -y '$SCRATCH/z.zip' Tree"
  measure 7z "7z a -tzip -mmt=on" "$SCRATCH/7z.zip" "rm -f '$SCRATCH/7z.zip'" \
    sh -c "cd '$SRC' && exec 7z a -tzip -mmt=on -bd '$SCRATCH/7z.zip' Tree"
  if [ "$HAVE_PIGZ" = 1 ]; then
    measure pigz "tar -cf - | pigz (level 6)" "$SCRATCH/t.tar.gz" "rm -f '$SCRATCH/t.tar.gz'" \
      bash -c "set -o pipefail; cd '$SRC' && tar -cf - Tree | pigz -6 >'$SCRATCH/t.tar.gz'"
  fi
  if [ -n "$BASELINE_QVTOOL" ]; then
    measure base_zip "baseline qvtool zip" "$SCRATCH/b.zip" "rm -f '$SCRATCH/b.zip'" \
      "$BASELINE_QVTOOL" zip "$SRC/Tree" "$SCRATCH/b.zip"
    measure base_encrypt "baseline qvtool encrypt" "$SCRATCH/b.encrypted" "rm -f '$SCRATCH/b.encrypted'" \
      "$BASELINE_QVTOOL" encrypt "$SRC/Tree" "$SCRATCH/b.encrypted" --key-hex "$KEY_HEX"
  fi

  # All read the archives made with the default worker count.
  measure unzip "qvtool unzip" "$SCRATCH/qu/Tree" "$(fresh qu)" \
    "$QVTOOL" unzip "$SCRATCH/q.zip" "$SCRATCH/qu"
  measure unzip1 "qvtool unzip, 1 worker" "$SCRATCH/qu1/Tree" "$(fresh qu1)" \
    env QUORVANE_WORKERS=1 "$QVTOOL" unzip "$SCRATCH/q.zip" "$SCRATCH/qu1"
  measure infounzip "unzip -q (same archive)" "$SCRATCH/zu/Tree" "$(fresh zu)" \
    unzip -q "$SCRATCH/q.zip" -d "$SCRATCH/zu"
  measure decrypt "qvtool decrypt" "$SCRATCH/qd/Tree" "$(fresh qd)" \
    "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$SCRATCH/qd" --key-hex "$KEY_HEX"
  measure decrypt1 "qvtool decrypt, 1 worker" "$SCRATCH/qd1/Tree" "$(fresh qd1)" \
    env QUORVANE_WORKERS=1 "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$SCRATCH/qd1" --key-hex "$KEY_HEX"
  if [ -n "$BASELINE_QVTOOL" ]; then
    measure base_unzip "baseline qvtool unzip" "$SCRATCH/bu/Tree" "$(fresh bu)" \
      "$BASELINE_QVTOOL" unzip "$SCRATCH/q.zip" "$SCRATCH/bu"
    measure base_decrypt "baseline qvtool decrypt" "$SCRATCH/bd/Tree" "$(fresh bd)" \
      "$BASELINE_QVTOOL" decrypt "$SCRATCH/q.encrypted" "$SCRATCH/bd" --key-hex "$KEY_HEX"
  fi
}

fresh() { echo "rm -rf '$SCRATCH/$1'; mkdir '$SCRATCH/$1'"; }
echo
echo "load average $(cut -d " " -f 1-3 /proc/loadavg) before the timing"
for round in $(seq "$PASSES"); do
  echo "round $round of $PASSES ..."
  run_round
done
echo "load average $(cut -d " " -f 1-3 /proc/loadavg) after the timing"

echo
echo "$CORES processors; best of $PASSES rounds"
printf '  %-36s %9s %14s %12s\n' "" "wall s" "peak RSS MiB" "output MiB"
for key in "${KEYS[@]}"; do
  [ "$key" = unzip ] && echo "extracting"
  [ "$key" = zip ] && echo "archiving"
  rss_mib="?"
  size="-"
  [ -z "$GNU_TIME" ] || rss_mib=$(mib "$((RSS[$key] * 1024))")
  [ ! -f "${OUTPUT[$key]}" ] || size=$(mib "$(stat -c %s "${OUTPUT[$key]}")")
  printf '  %-36s %9.2f %14s %12s\n' "${LABEL[$key]}" "${TIME[$key]}" "$rss_mib" "$size"
done

echo
echo "checking the outputs"
BAD=0
check() {
  local label="$1"
  shift
  if "$@" >"$SCRATCH/check.log" 2>&1; then
    echo "  ok      $label"
  else
    echo "  FAILED  $label" >&2
    head -20 "$SCRATCH/check.log" >&2
    BAD=1
  fi
}
check "unzip -tq of qvtool zip" unzip -tq "$SCRATCH/q.zip"
check "unzip -tq of qvtool zip, 1 worker" unzip -tq "$SCRATCH/q1.zip"
mkdir "$SCRATCH/qd1e"
check "qvtool decrypt of qvtool encrypt, 1 worker" \
  "$QVTOOL" decrypt "$SCRATCH/q1.encrypted" "$SCRATCH/qd1e" --key-hex "$KEY_HEX"
for extraction in qu qu1 zu qd qd1 qd1e ${BASELINE_QVTOOL:+bu bd}; do
  check "diff -r of the tree and $extraction/Tree" diff -r "$SRC/Tree" "$SCRATCH/$extraction/Tree"
done
if cmp -s "$SCRATCH/q.zip" "$SCRATCH/q1.zip"; then
  echo "  (the Zip archives made with $CORES workers and with 1 are byte for byte the same)"
else
  echo "  (the Zip archives made with $CORES workers and with 1 differ in their bytes)"
fi

echo
echo "goals (set for 8 cores; $CORES here)"
goal "qvtool zip / zip -r" "$(quotient "${TIME[zip]}" "${TIME[zipr]}")" '<=' 0.25
if [ "$HAVE_PIGZ" = 1 ]; then
  goal "qvtool zip / tar | pigz" "$(quotient "${TIME[zip]}" "${TIME[pigz]}")" '<=' 1.5
else
  printf '  %-46s not measured (apt-get install pigz)\n' "qvtool zip / tar | pigz"
fi
goal "qvtool encrypt / qvtool zip" "$(quotient "${TIME[encrypt]}" "${TIME[zip]}")" '<=' 1.1
goal "qvtool unzip / unzip -q" "$(quotient "${TIME[unzip]}" "${TIME[infounzip]}")" '<=' 0.5
if [ -n "$GNU_TIME" ]; then
  worst=""
  for key in zip zip1 encrypt encrypt1 unzip unzip1 decrypt decrypt1; do
    if [ -z "$worst" ] || [ "${RSS[$key]}" -gt "${RSS[$worst]}" ]; then
      worst=$key
    fi
  done
  goal "largest peak RSS of qvtool, MiB ($worst)" "$(mib "$((RSS[$worst] * 1024))")" '<' 256
else
  printf '  %-46s not measured (GNU time is missing)\n' "peak RSS of qvtool"
fi
if [ -n "$BASELINE_QVTOOL" ]; then
  for key in zip encrypt unzip decrypt; do
    goal "$key, 1 worker / baseline" "$(quotient "${TIME[${key}1]}" "${TIME[base_$key]}")" '<=' \
      "$(python3 -c "print(1 + $NOISE)")"
  done
else
  printf '  %-46s not measured (set BASELINE_QVTOOL)\n' "1 worker / baseline"
fi

echo
echo "for comparison (no goal)"
printf '  %-46s %8s\n' "qvtool zip / 7z a -tzip -mmt=on" "$(ratio "${TIME[zip]}" "${TIME[7z]}")"
printf '  %-46s %8s\n' "qvtool decrypt / unzip -q" "$(ratio "${TIME[decrypt]}" "${TIME[infounzip]}")"
for key in zip encrypt unzip decrypt; do
  printf '  %-46s %8s\n' "$key: 1 worker / $CORES workers" "$(ratio "${TIME[${key}1]}" "${TIME[$key]}")"
done
printf '  %-46s %8.3f\n' "qvtool zip size / zip -r size" \
  "$(quotient "$(stat -c %s "$SCRATCH/q.zip")" "$(stat -c %s "$SCRATCH/z.zip")")"
if [ -n "$BASELINE_QVTOOL" ]; then
  printf '  %-46s %8.3f\n' "qvtool zip size / baseline's" \
    "$(quotient "$(stat -c %s "$SCRATCH/q.zip")" "$(stat -c %s "$SCRATCH/b.zip")")"
fi
exit "$BAD"
