#!/usr/bin/env bash
# Runs every fuzz entry point built in BUILD_DIR/fuzz for SECONDS each, seeded from the
# folders that fuzz/seeds-NAME.txt lists (the project's own fixtures and the third-party
# pictures in tests/corpus). A crash or a hang fails the run.
set -eu
build=${1:?build dir}; seconds=${2:?seconds}
# Each fuzzer runs inside its work folder, so the build folder is made absolute first.
build=$(cd "$build" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
fuzzers=("$build"/fuzz/fuzz_*)
if [ ${#fuzzers[@]} -eq 0 ]; then echo "no fuzz entry points built"; exit 0; fi
for f in "${fuzzers[@]}"; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); work="$build/fuzz/work-$name"; mkdir -p "$work"
  seeds=()
  if [ -f "$root/fuzz/seeds-$name.txt" ]; then
    while read -r d; do
      [ -n "$d" ] || continue
      [ -d "$root/$d" ] || { echo "missing test data: $root/$d"; exit 1; }
      seeds+=("$root/$d")
    done < "$root/fuzz/seeds-$name.txt"
  fi
  echo "== $name for $seconds s"
  (cd "$work" && "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "$work" "${seeds[@]}" >"$work/log.txt" 2>&1) || {
    echo "$name failed; see $work/log.txt"; tail -40 "$work/log.txt"; exit 1; }
  grep -E 'stat::number_of_executed_units' "$work/log.txt" || true
done
