#!/usr/bin/env bash
# Zip backups of a file larger than 4 GiB, end to end: too slow for the test suite.
#
# Makes a sparse 4.4 GB file with a few marked bytes at its start, middle and end, and
# round-trips it through `qvtool zip` and `qvtool unzip` twice:
#   deflated  - a small archive whose entry has a Zip64 size;
#   stored    - a 4.4 GB archive (the extension .iso is not compressed) followed by a small
#               file, so that a local header and the central directory start beyond 4 GiB.
# Each archive is also tested by Info-ZIP's `unzip -t` and by `7z t`. Prints the time of
# every step and fails on the first wrong result.
#
# usage: bench/zip-large-file.sh [QVTOOL]     (default: build/qvtool)
# environment: KEEP=1 keeps the scratch folder
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QVTOOL="${1:-$ROOT/build/qvtool}"
SIZE=4400000000

[ -x "$QVTOOL" ] || { echo "qvtool not found at $QVTOOL (build it, or pass its path)" >&2; exit 2; }
for tool in unzip 7z python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-zip-large-XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $SCRATCH" || rm -rf "$SCRATCH"; }
trap cleanup EXIT

# The stored archive and its extraction take twice the file's size.
free_kb=$(df -Pk "$SCRATCH" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt 10000000 ]; then
  echo "skipped: less than 10 GB free in $SCRATCH" >&2
  exit 0
fi

step() {
  local label="$1"
  shift
  local start end
  start=$(date +%s.%N)
  "$@" >"$SCRATCH/step.log" 2>&1 || { echo "FAILED: $label" >&2; cat "$SCRATCH/step.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v label="$label" -v start="$start" -v end="$end" 'BEGIN { printf "  %-20s %7.1f s\n", label, end - start }'
}

# Writes (or checks, with "check") the marks of a file of SIZE bytes.
marks() {
  python3 - "$@" "$SIZE" <<'PY'
import os, sys
mode, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
marks = {0: b'START', size // 2: b'MIDDLE', size - 3: b'END'}
if mode == 'write':
    with open(path, 'wb') as f:
        f.truncate(size)
        for offset, mark in marks.items():
            f.seek(offset)
            f.write(mark)
else:
    assert os.path.getsize(path) == size, os.path.getsize(path)
    with open(path, 'rb') as f:
        for offset, mark in marks.items():
            f.seek(offset)
            assert f.read(len(mark)) == mark, offset
PY
}

# The archive ends with one Zip64 end record and its locator, right before the classic record,
# and Python's zipfile finds every entry through them.
zip64_end() {
  python3 - "$1" <<'PY'
import struct, sys, zipfile
with open(sys.argv[1], 'rb') as f:
    f.seek(-22 - 20, 2)
    locator = f.tell()
    signature, _, record, _ = struct.unpack('<IIQI', f.read(20))
    assert signature == 0x07064b50, 'no Zip64 locator'
    assert record + 56 == locator, 'something between the Zip64 end record and its locator'
    f.seek(record)
    assert struct.unpack('<I', f.read(4))[0] == 0x06064b50, 'no Zip64 end record'
with zipfile.ZipFile(sys.argv[1]) as z:
    assert sorted(z.namelist()) == ['Large/', 'Large/huge.iso', 'Large/z-after.txt'], z.namelist()
PY
}

mkdir -p "$SCRATCH/src/Large"
marks write "$SCRATCH/src/Large/huge.bin"

echo "deflated entry of $SIZE bytes:"
step "qvtool zip" "$QVTOOL" zip "$SCRATCH/src/Large" "$SCRATCH/deflated.zip"
echo "  archive: $(stat -c %s "$SCRATCH/deflated.zip") bytes"
step "unzip -t" unzip -tq "$SCRATCH/deflated.zip"
step "7z t" 7z t -bd "$SCRATCH/deflated.zip"
step "qvtool unzip" "$QVTOOL" unzip "$SCRATCH/deflated.zip" "$SCRATCH/out-deflated"
step "size and marks" marks check "$SCRATCH/out-deflated/Large/huge.bin"
rm -rf "$SCRATCH/out-deflated" "$SCRATCH/deflated.zip"

echo "stored entry of $SIZE bytes, then a small file beyond 4 GiB:"
mv "$SCRATCH/src/Large/huge.bin" "$SCRATCH/src/Large/huge.iso"
printf 'after\n' >"$SCRATCH/src/Large/z-after.txt"
step "qvtool zip" "$QVTOOL" zip "$SCRATCH/src/Large" "$SCRATCH/stored.zip"
echo "  archive: $(stat -c %s "$SCRATCH/stored.zip") bytes"
step "Zip64 end record" zip64_end "$SCRATCH/stored.zip"
step "unzip -t" unzip -tq "$SCRATCH/stored.zip"
step "7z t" 7z t -bd "$SCRATCH/stored.zip"
step "qvtool unzip" "$QVTOOL" unzip "$SCRATCH/stored.zip" "$SCRATCH/out-stored"
step "size and marks" marks check "$SCRATCH/out-stored/Large/huge.iso"
step "small file" grep -qx after "$SCRATCH/out-stored/Large/z-after.txt"
echo "all good"
