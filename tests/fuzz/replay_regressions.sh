#!/usr/bin/env bash
# Replays tests/corpus/fuzz-regressions: each folder is named after the fuzz entry point
# whose input it holds, and every file in it runs through that entry point's replay driver.
# A crash fails the test, and so does a folder that names no entry point or a file outside
# the folders (it would never be replayed).
set -eu
regressions=${1:?regressions folder}; drivers=${2:?folder of the replay drivers}
drivers=$(cd "$drivers" && pwd)
log=$(mktemp) && trap 'rm -f "$log"' EXIT
status=0 folders=0
for entry in "$regressions"/*; do
  [ -e "$entry" ] || continue
  name=${entry##*/}
  [ "$name" = README.md ] && continue
  if [ ! -d "$entry" ]; then
    echo "$entry lies outside a fuzzer's folder; move it into the folder of the fuzzer that found it"
    status=1; continue
  fi
  driver="$drivers/kardo_replay_$name"
  if [ ! -x "$driver" ]; then
    echo "$entry names no fuzz entry point (fuzz/$name.cpp)"
    status=1; continue
  fi
  folders=$((folders + 1))
  # Each input alone, so that one crash names its file and the others still run.
  while IFS= read -r -d '' file; do
    if ! "$driver" "$file" >/dev/null 2>"$log"; then
      echo "$file makes $name crash:"; tail -30 "$log"
      status=1
    fi
  done < <(find "$entry" -type f -print0 | sort -z)
done
echo "replayed $folders fuzzers' regression folders"
exit "$status"
