#!/usr/bin/env bash
# Lays out the C++ lines changed since BASE as .clang-format says; the lines nobody touched
# stay as they were written, so the tree is never reformatted in bulk.
#
#   tools/format.sh [--check] [BASE]
#
# BASE is a commit (default: where this branch left main; HEAD where there is no main), and
# the changes are those of the working tree against it, committed or not. --check changes
# nothing and prints what it would change (exit code 1 when anything). The ROM font tables
# and the third-party corpus are data, never laid out.
set -eu
cd "$(dirname "$0")/.."
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
base=${1:-$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)}
formatter=$(command -v clang-format-diff-14 || command -v clang-format-diff || true)
if [ -z "$formatter" ] || ! command -v clang-format >/dev/null; then
  echo "format: clang-format is missing; tools/install-deps.sh test installs it" >&2
  exit 1
fi
changes() {
  git diff -U0 --no-color "$base" -- '*.cpp' '*.h' ':!platform/data' ':!tests/corpus'
}
if $check; then
  out=$(changes | "$formatter" -p1)
  [ -z "$out" ] && exit 0
  printf '%s\n' "$out"
  exit 1
fi
changes | "$formatter" -p1 -i
