#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
cd "${BUILD_DIR:-build}"
# Scratch folders live in the build folder, whatever TMPDIR says: a temporary
# folder on tmpfs may take no user attributes, and the tests of attributes
# need a file system that does.
if [ -d test-tmp ]; then
  chmod -R u+rwx test-tmp 2>/dev/null || true  # folders a killed run left read-only
  rm -rf test-tmp
fi
mkdir -p test-tmp
export TMPDIR="$PWD/test-tmp"
ctest --output-on-failure -j"$(nproc)" --timeout 600
