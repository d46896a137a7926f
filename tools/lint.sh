#!/usr/bin/env bash
# Checks the C++ files you changed: their formatting (.clang-format, on the
# changed lines only) and clang-tidy (.clang-tidy, over the changed sources).
#
#   tools/lint.sh                 files changed against origin/main (else main,
#                                 else HEAD~1)
#   tools/lint.sh --base REF      files changed against REF
#   tools/lint.sh FILE...         these files (formatting of the whole files)
#   tools/lint.sh --fix ...       let clang-format rewrite instead of report
#
# clang-tidy checks the changed .cpp files (not the headers they include)
# with the compile commands of build/ (configure first: CMake writes
# build/compile_commands.json). Exits 1 when anything is reported, except
# clang's own errors: clang 14 rejects the consteval resource names of
# App/Toolkit/FileResource/ResourceNames.hpp, which GCC takes, so those are
# shown without failing the lint.
# clang-format and clang-tidy come with tools/install-deps.sh --dev.
set -uo pipefail
cd "$(dirname "$0")/.."

base=""
fix=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --fix) fix=1; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done

for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh --dev)" >&2; exit 2; }
done

given=0
if [ ${#files[@]} -gt 0 ]; then
  given=1
else
  if [ -z "$base" ]; then
    if git rev-parse --verify -q origin/main >/dev/null; then
      base="$(git merge-base HEAD origin/main)"
    elif git rev-parse --verify -q main >/dev/null && [ "$(git rev-parse main)" != "$(git rev-parse HEAD)" ]; then
      base="$(git merge-base HEAD main)"
    else
      base="HEAD~1"
    fi
  fi
  # Changed since the base, committed or not, still present.
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.hpp' | sort -u)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "lint: nothing to check"
  exit 0
fi

status=0

# Formatting.
if [ "$given" -eq 1 ]; then
  if [ "$fix" -eq 1 ]; then
    clang-format -i "${files[@]}"
  elif ! clang-format --dry-run --Werror "${files[@]}"; then
    status=1
  fi
else
  if [ "$fix" -eq 1 ]; then
    git clang-format --quiet "$base" -- "${files[@]}" || true
  else
    out="$(git clang-format --diff "$base" -- "${files[@]}" 2>&1)"
    case "$out" in
      ""|*"no modified files to format"*|*"clang-format did not modify any files"*) ;;
      *) printf '%s\n' "$out"; status=1 ;;
    esac
  fi
fi

# clang-tidy over the sources that have compile commands.
db=build/compile_commands.json
sources=()
for f in "${files[@]}"; do
  case "$f" in *.cpp) sources+=("$f") ;; esac
done
if [ ${#sources[@]} -gt 0 ]; then
  if [ ! -f "$db" ]; then
    echo "lint: $db is missing: configure the build first (tools/build.sh)" >&2
    exit 2
  fi
  for f in "${sources[@]}"; do
    if ! grep -q "\"file\": \"$(pwd)/$f\"" "$db"; then
      echo "lint: no compile command for $f (skipped by clang-tidy)"
      continue
    fi
    # What the checks find fails the lint. Whether a file compiles is the
    # build's business: clang 14 rejects a few constructs GCC takes (the
    # consteval resource names), so its own errors are shown, not counted.
    out="$(clang-tidy -p build --quiet "$f" 2>/dev/null)"
    if [ -n "$out" ]; then
      printf '%s\n' "$out"
      if printf '%s\n' "$out" | grep -E '(warning|error): .*\[[a-z]+-[a-z0-9.-]+(,[a-z0-9.-]+)*\]$' |
        grep -qv '\[clang-diagnostic-'; then
        status=1
      fi
    fi
  done
fi

if [ "$status" -eq 0 ]; then
  echo "lint: ${#files[@]} file(s) clean"
fi
exit "$status"
