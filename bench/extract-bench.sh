#!/usr/bin/env bash
# Restoring a tree of many small files: qvtool's extraction against other extractors.
#
# Copies a real tree of small files (by default /usr/share and /usr/include, about 70,000
# files and 1.2 GB) into a scratch folder, skipping what cannot be read and what is neither a
# regular file nor a symbolic link. Outside the timing it makes a Zip (`qvtool zip`), an
# encrypted backup (`qvtool encrypt`), an uncompressed tar and a tar.gz of it (pigz, or gzip
# when pigz is not installed). Then it times, best of ROUNDS rounds, each run into an empty
# folder:
#   `qvtool unzip` and `qvtool decrypt` with WORKERS workers and with one (QUORVANE_WORKERS),
#   `unzip -q` and `bsdtar -xf` of the same Zip, `pigz -d | tar -x` (`gzip -d | tar -x` when
#   pigz is missing) of the tar.gz and `tar -xf` of the tar.
# A round runs every command once, so that a burst of load from elsewhere on the machine slows
# one round of several commands rather than every round of one. Peak RSS is the largest of the
# rounds. Each extraction of the first round is compared with the tree outside the timing (a
# listing of every entry with its kind, permissions, size and SHA-1 or link target).
# `strace -f -c` then counts the system calls of one run of `qvtool unzip` (both worker
# counts), `qvtool decrypt` (WORKERS) and `unzip -q`, per regular file in the tree.
# Prints one table and then each goal, marked met or missed.
# Exits with 1 when a command fails or an output is wrong; a missed goal is only reported.
#
# usage: bench/extract-bench.sh [QVTOOL]     (default: build/qvtool)
# environment: ROUNDS (3), TREE (folders to copy, separated by spaces: "/usr/share /usr/include"),
#              LIMIT_FILES (copy at most this many files and links, spread over the tree),
#              WORKERS (8, or fewer when the machine has fewer processors),
#              KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QVTOOL="${1:-$ROOT/build/qvtool}"
PASSES="${ROUNDS:-3}"
ROUNDS=1  # best_of times one run: the passes below make the rounds
read -ra SOURCES <<<"${TREE:-/usr/share /usr/include}"
LIMIT_FILES="${LIMIT_FILES:-0}"
CORES="$(nproc)"
WORKERS="${WORKERS:-$((CORES < 8 ? CORES : 8))}"
# A fixed development key: the benchmark measures speed, not secrecy.
KEY_HEX="$(printf '%064x' 1)"
unset QUORVANE_WORKERS

[ -x "$QVTOOL" ] || { echo "qvtool not found at $QVTOOL (build it, or pass its path)" >&2; exit 2; }
for tool in unzip bsdtar tar gzip strace python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
commands="$({ "$QVTOOL" 2>&1 || true; })"
for command in zip unzip encrypt decrypt; do
  grep -q "qvtool $command " <<<"$commands" || { echo "$QVTOOL has no $command command" >&2; exit 2; }
done
for folder in "${SOURCES[@]}"; do
  [ -d "$folder" ] || { echo "$folder is not a folder" >&2; exit 2; }
done
if command -v pigz >/dev/null; then
  GZIP_TOOL=pigz
else
  GZIP_TOOL=gzip
  echo "pigz is missing: the tar.gz is made and read with gzip (apt-get install pigz)" >&2
fi

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-extract-bench-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# shellcheck source=SCRIPTDIR/common.sh
source "$ROOT/bench/common.sh"
[ -n "$GNU_TIME" ] || echo "GNU time is missing: no peak RSS, and the memory goal is not judged" >&2
SRC="$SCRATCH/src"
TREE_DIR="$SRC/Tree"

# The copy: every readable regular file and link under each source (or LIMIT_FILES of them,
# evenly spread), through tar so that links and permissions survive.
limit_note=""
[ "$LIMIT_FILES" = 0 ] || limit_note=" (at most $LIMIT_FILES files and links)"
echo "copying ${SOURCES[*]}$limit_note into $TREE_DIR ..."
python3 - "$SCRATCH" "$LIMIT_FILES" "${SOURCES[@]}" <<'PY'
import os, stat, sys
scratch, limit, sources = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
entries = []
for index, source in enumerate(sources):
    for folder, dirs, files in os.walk(source, onerror=lambda error: None):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            try:
                mode = os.lstat(path).st_mode
            except OSError:
                continue
            if stat.S_ISLNK(mode) or (stat.S_ISREG(mode) and os.access(path, os.R_OK)):
                entries.append((index, os.path.relpath(path, source)))
if 0 < limit < len(entries):
    entries = [entries[i * len(entries) // limit] for i in range(limit)]
for index in range(len(sources)):
    with open(os.path.join(scratch, 'list%d' % index), 'wb') as f:
        for _, path in (e for e in entries if e[0] == index):
            f.write(os.fsencode(path) + b'\0')
PY
index=0
for folder in "${SOURCES[@]}"; do
  target="$TREE_DIR/$(basename "$folder")"
  mkdir -p "$target"
  tar -C "$folder" --null --no-recursion -T "$SCRATCH/list$index" -cf - | tar -C "$target" -xf -
  index=$((index + 1))
done
rm -f "$SCRATCH"/list*
FILES=$(find "$TREE_DIR" -type f | wc -l)
TREE_MB=$(du -sm "$TREE_DIR" | cut -f 1)
echo "tree: $FILES regular files, $(find "$TREE_DIR" -type l | wc -l) links, $TREE_MB MiB"

# The tree, four archives and one extraction are on disk at once.
free_mb=$(df -Pm "$SCRATCH" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt $((TREE_MB * 4 + 100)) ]; then
  echo "less than $((TREE_MB * 4 + 100)) MB free in $SCRATCH" >&2
  exit 2
fi

# listing FOLDER: one line per entry under FOLDER, sorted: path, kind, permissions, and the
# size and SHA-1 of a file or the target of a link.
listing() {
  python3 - "$1" <<'PY'
import concurrent.futures, hashlib, os, stat, sys
root = sys.argv[1]
def describe(path):
    st = os.lstat(path)
    rel = os.path.relpath(path, root)
    if stat.S_ISLNK(st.st_mode):
        return '%s l %s' % (rel, os.readlink(path))
    if stat.S_ISDIR(st.st_mode):
        return '%s d' % rel
    if not stat.S_ISREG(st.st_mode):
        return '%s ? %o' % (rel, st.st_mode)
    digest = hashlib.sha1()
    with open(path, 'rb') as f:
        while chunk := f.read(1 << 20):
            digest.update(chunk)
    return '%s f %o %d %s' % (rel, stat.S_IMODE(st.st_mode), st.st_size, digest.hexdigest())
paths = []
for folder, dirs, files in os.walk(root):
    paths += [os.path.join(folder, name) for name in dirs + files]
with concurrent.futures.ThreadPoolExecutor(8) as pool:
    lines = sorted(pool.map(describe, paths))
sys.stdout.buffer.write(b''.join(os.fsencode(line) + b'\n' for line in lines))
PY
}
listing "$TREE_DIR" >"$SCRATCH/tree.list"

echo "making the archives (not timed) ..."
run_quiet() {
  "$@" >"$SCRATCH/stderr.log" 2>&1 || { echo "FAILED: $*" >&2; tail -20 "$SCRATCH/stderr.log" >&2; exit 1; }
}
run_quiet "$QVTOOL" zip "$TREE_DIR" "$SCRATCH/q.zip"
run_quiet "$QVTOOL" encrypt "$TREE_DIR" "$SCRATCH/q.encrypted" --key-hex "$KEY_HEX"
run_quiet tar -C "$SRC" -cf "$SCRATCH/t.tar" Tree
run_quiet sh -c "$GZIP_TOOL -6 -c '$SCRATCH/t.tar' >'$SCRATCH/t.tar.gz'"
run_quiet unzip -tq "$SCRATCH/q.zip"
cat "$SCRATCH/q.zip" "$SCRATCH/q.encrypted" "$SCRATCH/t.tar" "$SCRATCH/t.tar.gz" >/dev/null
mib() { awk "BEGIN { printf \"%.1f\\n\", $1 / 1048576 }"; }
for archive in q.zip q.encrypted t.tar t.tar.gz; do
  printf '  %-12s %9s MiB\n' "$archive" "$(mib "$(stat -c %s "$SCRATCH/$archive")")"
done

declare -A TIME RSS LABEL THREADS CALLS
KEYS=()
BAD=0
OUT="$SCRATCH/out"

# measure KEY LABEL THREADS COMMAND...: times one run of the command into an empty $OUT
# (best_of), then keeps the best time and the largest peak RSS under KEY. Every command leaves
# the tree in $OUT/Tree; the first time, that is compared with the tree.
measure() {
  local key="$1" label="$2" threads="$3"
  shift 3
  local wall rss
  # Every run starts with nothing left to write back from the one before. Progress reports on
  # stderr would break up the output: they are shown only when the command fails.
  if ! read -r wall rss < <(best_of "rm -rf '$OUT'; mkdir '$OUT'; sync -f '$SCRATCH'" "$@" 2>"$SCRATCH/stderr.log"); then
    echo "FAILED: $label ($*)" >&2
    tail -20 "$SCRATCH/stderr.log" >&2
    exit 1
  fi
  if [ -z "${TIME[$key]:-}" ]; then
    KEYS+=("$key")
    LABEL[$key]=$label
    THREADS[$key]=$threads
    TIME[$key]=$wall
    RSS[$key]=$rss
    if [ -d "$OUT/Tree" ] && listing "$OUT/Tree" | cmp -s - "$SCRATCH/tree.list"; then
      echo "  ok      $label: the extraction matches the tree"
    else
      echo "  FAILED  $label: the extraction differs from the tree" >&2
      [ ! -d "$OUT/Tree" ] || listing "$OUT/Tree" | diff "$SCRATCH/tree.list" - | head -10 >&2
      BAD=1
    fi
  else
    TIME[$key]=$(smaller "$wall" "${TIME[$key]}")
    [ -z "$GNU_TIME" ] || [ "$rss" -le "${RSS[$key]}" ] || RSS[$key]=$rss
  fi
}

run_round() {
  measure unzip "qvtool unzip" "$WORKERS" \
    env QUORVANE_WORKERS="$WORKERS" "$QVTOOL" unzip "$SCRATCH/q.zip" "$OUT"
  measure unzip1 "qvtool unzip" 1 env QUORVANE_WORKERS=1 "$QVTOOL" unzip "$SCRATCH/q.zip" "$OUT"
  measure decrypt "qvtool decrypt" "$WORKERS" \
    env QUORVANE_WORKERS="$WORKERS" "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$OUT" --key-hex "$KEY_HEX"
  measure decrypt1 "qvtool decrypt" 1 \
    env QUORVANE_WORKERS=1 "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$OUT" --key-hex "$KEY_HEX"
  measure infounzip "unzip -q" - unzip -q "$SCRATCH/q.zip" -d "$OUT"
  measure bsdtar "bsdtar -xf (the Zip)" - bsdtar -xf "$SCRATCH/q.zip" -C "$OUT"
  measure targz "$GZIP_TOOL -d | tar -x" - \
    bash -c "set -o pipefail; $GZIP_TOOL -dc '$SCRATCH/t.tar.gz' | tar -C '$OUT' -xf -"
  measure tar "tar -xf" - tar -xf "$SCRATCH/t.tar" -C "$OUT"
}

echo
echo "load average $(cut -d " " -f 1-3 /proc/loadavg) before the timing"
for round in $(seq "$PASSES"); do
  echo "round $round of $PASSES ..."
  run_round
done
echo "load average $(cut -d " " -f 1-3 /proc/loadavg) after the timing"

# count_calls KEY COMMAND...: one run under `strace -f -c` into an empty $OUT; keeps the calls
# per regular file under KEY and prints the six most frequent calls.
count_calls() {
  local key="$1"
  shift
  rm -rf "$OUT"
  mkdir "$OUT"
  sync -f "$SCRATCH"
  if ! strace -f -c -S calls -o "$SCRATCH/strace.$key" "$@" >/dev/null 2>"$SCRATCH/stderr.log"; then
    echo "FAILED under strace: ${LABEL[$key]} ($*)" >&2
    tail -20 "$SCRATCH/stderr.log" >&2
    exit 1
  fi
  local label="${LABEL[$key]}"
  case "${THREADS[$key]}" in
    -) ;;
    1) label+=", 1 worker" ;;
    *) label+=", ${THREADS[$key]} workers" ;;
  esac
  CALLS[$key]=$(python3 - "$SCRATCH/strace.$key" "$FILES" "$label" <<'PY'
import sys
path, files, label = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rows, total = [], 0
for line in open(path):
    fields = line.split()
    if len(fields) < 5 or not fields[3].isdigit():
        continue
    if fields[-1] == 'total':
        total = int(fields[3])
    else:
        rows.append((int(fields[3]), fields[-1]))
rows.sort(reverse=True)
top = ', '.join('%s %d' % (name, calls) for calls, name in rows[:6])
print('  %-26s %7d calls, %6.2f per file: %s' % (label, total, total / files, top), file=sys.stderr)
print('%.2f' % (total / files))
PY
  )
}

echo
echo "system calls (strace -f -c, one run each; $FILES regular files)"
count_calls unzip env QUORVANE_WORKERS="$WORKERS" "$QVTOOL" unzip "$SCRATCH/q.zip" "$OUT" 2>&1
count_calls unzip1 env QUORVANE_WORKERS=1 "$QVTOOL" unzip "$SCRATCH/q.zip" "$OUT" 2>&1
count_calls decrypt env QUORVANE_WORKERS="$WORKERS" "$QVTOOL" decrypt "$SCRATCH/q.encrypted" "$OUT" \
  --key-hex "$KEY_HEX" 2>&1
count_calls infounzip unzip -q "$SCRATCH/q.zip" -d "$OUT" 2>&1
rm -rf "$OUT"

echo
echo "$CORES processors; best of $PASSES rounds; $FILES regular files, $TREE_MB MiB"
printf '  %-24s %7s %8s %9s %7s %13s %10s\n' command workers "wall s" "/unzip -q" "/tar x" "peak RSS MiB" "calls/file"
for key in "${KEYS[@]}"; do
  rss_mib="?"
  [ -z "$GNU_TIME" ] || rss_mib=$(mib "$((RSS[$key] * 1024))")
  printf '  %-24s %7s %8.2f %9s %7s %13s %10s\n' "${LABEL[$key]}" "${THREADS[$key]}" "${TIME[$key]}" \
    "$(ratio "${TIME[$key]}" "${TIME[infounzip]}")" "$(ratio "${TIME[$key]}" "${TIME[tar]}")" \
    "$rss_mib" "${CALLS[$key]:--}"
done

echo
echo "goals (set for 8 workers; $WORKERS here)"
goal "qvtool unzip / unzip -q" "$(quotient "${TIME[unzip]}" "${TIME[infounzip]}")" '<=' 0.5
goal "qvtool unzip / tar -xf" "$(quotient "${TIME[unzip]}" "${TIME[tar]}")" '<=' 1.5
goal "qvtool unzip, system calls per file" "${CALLS[unzip]}" '<=' 10
goal "qvtool unzip, 1 worker / $WORKERS workers" "$(quotient "${TIME[unzip1]}" "${TIME[unzip]}")" '>=' 2.5
if [ -n "$GNU_TIME" ]; then
  worst=""
  for key in unzip unzip1 decrypt decrypt1; do
    if [ -z "$worst" ] || [ "${RSS[$key]}" -gt "${RSS[$worst]}" ]; then
      worst=$key
    fi
  done
  goal "largest peak RSS of qvtool, MiB ($worst)" "$(mib "$((RSS[$worst] * 1024))")" '<' 256
else
  printf '  %-46s not measured (GNU time is missing)\n' "peak RSS of qvtool"
fi

echo
echo "for comparison (no goal)"
printf '  %-46s %8s\n' "qvtool decrypt, 1 worker / $WORKERS workers" "$(ratio "${TIME[decrypt1]}" "${TIME[decrypt]}")"
printf '  %-46s %8s\n' "qvtool decrypt / qvtool unzip" "$(ratio "${TIME[decrypt]}" "${TIME[unzip]}")"
exit "$BAD"
