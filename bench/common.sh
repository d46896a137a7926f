# shellcheck shell=bash
# Shared by the benchmark scripts (sourced, not run): the tree they all
# measure, and best-of-rounds timing. The scripts set SCRATCH and ROUNDS.

# generate_tree FOLDER SMALL_FILES LARGE_MB: many small text files in nested
# folders, two large compressible files of LARGE_MB MiB and two incompressible
# ones of half that; then prints the tree's size and file count and warms the
# page cache with the large files.
generate_tree() {
  local tree="$1"
  echo "generating the tree in $tree ..."
  python3 - "$tree" "$2" "$3" <<'PY'
import os, random, sys
root, small, large_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(2000)]
def text(n):
    out, size = [], 0
    while size < n:
        line = ' '.join(rng.choice(words) for _ in range(12)) + '\n'
        out.append(line); size += len(line)
    return ''.join(out)[:n]
for i in range(small):
    folder = os.path.join(root, 'docs', 'part%02d' % (i % 40), 'sub%d' % (i % 3))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'note%05d.txt' % i), 'w') as f:
        f.write(text(rng.randint(200, 8000)))
os.makedirs(os.path.join(root, 'large'), exist_ok=True)
block = text(1 << 20).encode()
for name in ('log-a.txt', 'log-b.txt'):
    with open(os.path.join(root, 'large', name), 'wb') as f:
        for _ in range(large_mb):
            f.write(block)
for name in ('random-a.bin', 'random-b.bin'):
    with open(os.path.join(root, 'large', name), 'wb') as f:
        for _ in range(large_mb // 2):
            f.write(os.urandom(1 << 20))
PY
  du -sh "$tree" | awk '{print "tree size: " $1}'
  find "$tree" -type f | wc -l | awk '{print "files: " $1}'
  cat "$tree"/large/* >/dev/null  # warm the page cache for every side
}

GNU_TIME=""
[ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1 && GNU_TIME=/usr/bin/time

# best_of SETUP COMMAND...: runs the command ROUNDS times, each after the setup (which
# removes its output); prints the best wall time in seconds and the peak RSS.
best_of() {
  local setup="$1"; shift
  local best="" rss=""
  for _ in $(seq "$ROUNDS"); do
    eval "$setup"
    local start end elapsed
    start=$(date +%s.%N)
    if [ -n "$GNU_TIME" ]; then
      "$GNU_TIME" -f %M -o "$SCRATCH/rss" "$@" >/dev/null
      rss=$(cat "$SCRATCH/rss")
    else
      "$@" >/dev/null
    fi
    end=$(date +%s.%N)
    elapsed=$(python3 -c "print($end - $start)")
    best=$(python3 -c "print(min($elapsed, ${best:-$elapsed}))")
  done
  echo "$best ${rss:-?}"
}

ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
