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

# generate_mixed_tree FOLDER TOTAL_MB: a tree of about TOTAL_MB MiB in the mix a user backs
# up, the same for a given size on every run (seeded): a sixth source-code-like text in many
# small files in nested folders, a fifth logs and plain text, a fifth photos (incompressible
# .jpg of a few MB, which qvtool stores by name), a tenth incompressible .bin files (a name
# that does not say so), and a third in one large file (vm/disk.img) of compressible stretches
# between random ones. Prints the tree's size and file count and warms the page cache with
# the whole tree.
generate_mixed_tree() {
  local tree="$1"
  echo "generating the mixed tree in $tree ..."
  python3 - "$tree" "$2" <<'PY'
import os, random, sys
root, total_mb = sys.argv[1], float(sys.argv[2])
rng = random.Random(31)
MiB = 1 << 20
budget = lambda share: int(total_mb * share * MiB)

def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

def word():
    return ''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
words = [word() for _ in range(3000)]
idents = [a + b.capitalize() for a, b in zip(rng.choices(words, k=4000), rng.choices(words, k=4000))]
types = ['int', 'bool', 'double', 'std::string', 'std::size_t', 'auto', 'Path', 'Status', 'std::vector<int>']

# Source code: lines from templates, assembled into files of a few KB.
templates = [
    '{i}{t} {a} = {b}({c}, {n});', '{i}if ({a} == nullptr) {{', '{i}  return {b}::{c}();', '{i}}}',
    '{i}for (auto const& {a} : {b}) {{', '{i}// {w1} {w2} {w3} {w4} {w5}', '{i}{a}.{b}({c});',
    '{i}static constexpr {t} k{A} = {n};', '{i}#include "{A}/{B}.hpp"', '', '{i}}} else {{',
    '{i}{t} {A}::{B}({t} {a}, {t} {b}) const {{', '{i}throw Error("{w1} {w2} {w3}");', '{i}return {a} + {n};',
]
def code_line():
    a, b, c = rng.choices(idents, k=3)
    w = rng.choices(words, k=5)
    return rng.choice(templates).format(
        i=' ' * (2 * rng.randint(0, 4)), t=rng.choice(types), a=a, b=b, c=c, n=rng.randint(0, 4096),
        A=a[:1].upper() + a[1:], B=b[:1].upper() + b[1:], w1=w[0], w2=w[1], w3=w[2], w4=w[3], w5=w[4])
code_pool = [code_line() + '\n' for _ in range(40000)]
def code(n):
    out = ''.join(rng.choices(code_pool, k=n // 30 + 1))
    return out[:n].encode()

# Plain text and logs.
def prose(n):
    out, size = [], 0
    while size < n:
        line = ' '.join(rng.choices(words, k=rng.randint(6, 16))) + '.\n'
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()
levels = ['INFO', 'INFO', 'INFO', 'DEBUG', 'WARN', 'ERROR']
def log(n, start):
    out, size, t = [], 0, start
    while size < n:
        t += rng.randint(1, 2000)
        line = '2026-%02d-%02d %02d:%02d:%02d.%03d %-5s [%s] %s %s id=%d took=%dms\n' % (
            1 + t // 2592000000 % 12, 1 + t // 86400000 % 28, t // 3600000 % 24, t // 60000 % 60,
            t // 1000 % 60, t % 1000, rng.choice(levels), rng.choice(idents), rng.choice(words),
            rng.choice(words), rng.randint(0, 1 << 20), rng.randint(0, 5000))
        out.append(line); size += len(line)
    return ''.join(out)[:n].encode()

def spend(share, make):
    left = budget(share)
    index = 0
    while left > 0:
        size = make(index, left)
        left -= size
        index += 1

# ~1/6: source code, many small files in nested folders.
modules = [word() for _ in range(24)]
def source(i, left):
    n = min(left, int(rng.lognormvariate(8.3, 0.9)) + 100)
    m = rng.choice(modules)
    path = os.path.join(root, 'src', m, 'sub%d' % rng.randint(0, 5), 'part%d' % rng.randint(0, 3),
                        rng.choice(idents))
    extension = rng.choice(['.cpp', '.hpp', '.cpp', '.py', '.js'])
    if os.path.exists(path + extension):  # a name drawn twice must not overwrite the first file
        path += str(i)
    put(path + extension, code(n))
    return n
spend(1 / 6, source)

# ~1/5: plain text documents and logs.
def document(i, left):
    n = min(left, rng.randint(2000, 60000))
    put(os.path.join(root, 'docs', rng.choice(modules), 'notes-%04d.txt' % i), prose(n))
    return n
spend(0.05, document)
def logfile(i, left):
    n = min(left, rng.randint(1 * MiB, 10 * MiB))
    put(os.path.join(root, 'logs', 'service-%02d.log' % i), log(n, i * 10**9))
    return n
spend(0.15, logfile)

# ~1/5: photos (incompressible, stored by name), a few MB each.
def photo(i, left):
    n = min(left, rng.randint(2 * MiB, 6 * MiB))
    put(os.path.join(root, 'photos', '2026-%02d' % (1 + i % 12), 'IMG_%04d.jpg' % i),
        (b'\xff\xd8\xff\xe0\x00\x10JFIF\x00' + rng.randbytes(n))[:n])
    return n
spend(0.20, photo)

# ~1/10: random data under a name that does not say it is compressed.
def blob(i, left):
    n = min(left, rng.randint(64 << 10, 4 * MiB))
    put(os.path.join(root, 'data', 'set%d' % (i % 4), 'blob-%03d.bin' % i), rng.randbytes(n))
    return n
spend(0.10, blob)

# ~1/3 in one large file: compressible stretches (logs, text, code, zeros) between random ones.
path = os.path.join(root, 'vm', 'disk.img')
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, 'wb') as f:
    left, i = budget(1 / 3), 0
    while left > 0:
        n = min(left, rng.randint(1 * MiB, 8 * MiB))
        kind = rng.choice(['log', 'prose', 'code', 'zeros']) if i % 2 else 'random'
        f.write({'random': rng.randbytes, 'log': lambda n: log(n, 0), 'prose': prose, 'code': code,
                 'zeros': bytes}[kind](n))
        left -= n; i += 1
PY
  du -sm "$tree" | awk '{print "tree size: " $1 " MiB"}'
  find "$tree" -type f | wc -l | awk '{print "files: " $1}'
  find "$tree" -type f -print0 | xargs -0 cat >/dev/null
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
    elapsed=$(awk "BEGIN { printf \"%.6f\", $end - $start }")
    best=$(smaller "$elapsed" "${best:-$elapsed}")
  done
  echo "$best ${rss:-?}"
}

# Arithmetic in awk, which starts far sooner than Python (seconds sooner on a loaded machine).
ratio() { awk "BEGIN { printf \"%.2f\\n\", $1 / $2 }"; }
quotient() { awk "BEGIN { printf \"%.6f\\n\", $1 / $2 }"; }
smaller() { awk "BEGIN { print ($1 < $2 ? \"$1\" : \"$2\") }"; }

# goal LABEL VALUE OPERATOR LIMIT: prints the value against its goal (OPERATOR <=, < or >=),
# met or missed.
goal() {
  awk -v label="$1" -v value="$2" -v op="$3" -v limit="$4" 'BEGIN {
    met = op == "<=" ? value + 0 <= limit + 0 : op == "<" ? value + 0 < limit + 0 : value + 0 >= limit + 0
    printf "  %-46s %8.2f   %-2s %6.2f   %s\n", label, value, op, limit, met ? "met" : "MISSED"
  }'
}
