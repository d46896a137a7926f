#!/usr/bin/env bash
# Remakes the README's screenshots in docs/ from the user interface's own
# scenes (tools/qvshots), in the light and the dark appearance.
# usage: tools/docs-shots.sh
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SCENES=(primary-files newplace-suggested places-archiving history-days item-screen-backups)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
bash "$ROOT/tools/qvshots" "$out" "${SCENES[@]}" >/dev/null 2>&1
mkdir -p "$ROOT/docs"
for scene in "${SCENES[@]}"; do
  for appearance in light dark; do
    cp "$out/$scene-$appearance.png" "$ROOT/docs/$scene-$appearance.png"
  done
done
echo "${#SCENES[@]} scenes, light and dark, in docs/"
