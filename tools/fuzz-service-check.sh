#!/usr/bin/env bash
# Tries fuzz/service/build.sh as a continuous fuzzing service runs it, with two engines:
#
#   tools/fuzz-service-check.sh SCRATCH [SECONDS]
#
# (tools/fuzz-coverage.sh sources it for service_build alone, with KARDO_SERVICE_LIBRARY=1.)
#
# libFuzzer: build.sh runs in a scratch $SRC, $OUT and $WORK with only the service's
# variables set (clang, AddressSanitizer, -fsanitize=fuzzer), then every fuzzer in $OUT
# runs over its unpacked seed zip and for SECONDS (default 4) with its dictionary and
# options. AFL++: build.sh runs again with afl-clang-fast and AFL++'s driver, and
# afl-fuzz runs every fuzzer for SECONDS from its seeds with its dictionary. Any failing
# step, a missing file in $OUT, a crash or a hang fails the check (an input afl-fuzz took
# for a hang is replayed alone first: on a busy machine a slow one passes its limit). The fuzzers run side by
# side, as many at once as the build uses cores.
set -eu
scratch=${1:?scratch folder}; seconds=${2:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd)
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
fail() { echo "fuzz-service-check: $*" >&2; exit 1; }

# Runs build.sh as the service does: a clean environment holding only its variables (and
# PATH and HOME, which any shell has), the tree at $SRC/kardo.
service_build() {
  local engine=$1; shift
  local base="$scratch/$engine"
  rm -rf "$base" && mkdir -p "$base/src" "$base/out" "$base/work"
  ln -s "$root" "$base/src/kardo"
  cp "$root/fuzz/service/build.sh" "$base/src/build.sh"
  echo "== build.sh for $engine"
  (cd "$base/src/kardo" && env -i PATH="$PATH" HOME="$base/work" \
      SRC="$base/src" OUT="$base/out" WORK="$base/work" "$@" \
      bash -eu "$base/src/build.sh" >"$base/build.log" 2>&1) || {
    tail -40 "$base/build.log"; fail "build.sh failed for $engine; see $base/build.log"; }
}

# Every fuzzer the tree has must be in $OUT with its seeds, dictionary and options.
check_out() {
  local out=$1 name
  for source in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    [ -x "$out/$name" ] || fail "$out/$name missing"
    [ -s "$out/${name}_seed_corpus.zip" ] || fail "$out/${name}_seed_corpus.zip missing"
    [ -s "$out/$name.dict" ] || fail "$out/$name.dict missing"
    [ -f "$root/fuzz/service/$name.options" ] && [ ! -s "$out/$name.options" ] &&
      fail "$out/$name.options missing"
    # The seed zip holds each content once.
    local dupes
    dupes=$(cd "$scratch" && rm -rf dedupe && mkdir dedupe && cd dedupe &&
      unzip -q "$out/${name}_seed_corpus.zip" && sha1sum ./* | cut -d' ' -f1 | sort | uniq -d)
    [ -z "$dupes" ] || fail "${name}_seed_corpus.zip holds a content twice"
  done
  rm -rf "$scratch/dedupe"
}

# The flags of a fuzzer's .options section for one engine, as command-line flags.
options_of() {
  local file=$1 section=$2
  [ -f "$file" ] || return 0
  awk -v want="[$section]" '
    /^\[/ { inside = ($0 == want); next }
    inside && /=/ { gsub(/[ \t]/, ""); split($0, kv, "="); printf "-%s=%s ", kv[1], kv[2] }' "$file"
}

run_libfuzzer() {
  local out=$1 name=$2 dir="$scratch/libfuzzer/run-$2"
  rm -rf "$dir" && mkdir -p "$dir/seeds" "$dir/corpus"
  unzip -q -d "$dir/seeds" "$out/${name}_seed_corpus.zip"
  # shellcheck disable=SC2046
  (cd "$dir" && "$out/$name" -runs=0 -timeout=10 $(options_of "$out/$name.options" libfuzzer) \
      seeds >seeds.log 2>&1) || { tail -30 "$dir/seeds.log"; echo "$name failed on its seeds"; return 1; }
  # shellcheck disable=SC2046
  (cd "$dir" && "$out/$name" -max_total_time="$seconds" -timeout=10 -dict="$out/$name.dict" \
      $(options_of "$out/$name.options" libfuzzer) -print_final_stats=1 corpus seeds \
      >fuzz.log 2>&1) || { tail -30 "$dir/fuzz.log"; echo "$name failed"; return 1; }
  grep -q 'Dictionary: [1-9][0-9]* entries' "$dir/fuzz.log" || {
    echo "$name did not take its dictionary"; return 1; }
  echo "$name (libFuzzer): $(grep -c . <(ls "$dir/seeds")) seeds, \
$(sed -n 's/.*stat::number_of_executed_units: *//p' "$dir/fuzz.log") runs"
}

run_afl() {
  local out=$1 name=$2 dir="$scratch/afl/run-$2" max_len
  rm -rf "$dir" && mkdir -p "$dir/all" "$dir/seeds"
  unzip -q -d "$dir/all" "$out/${name}_seed_corpus.zip"
  # afl-fuzz calibrates every seed before it starts; a brief run takes the 24 smallest.
  (cd "$dir/all" && ls -S -r | head -24 | xargs -I{} cp {} ../seeds/)
  max_len=$(options_of "$out/$name.options" libfuzzer | sed -n 's/.*-max_len=\([0-9]*\).*/\1/p')
  # afl-fuzz kills its runs, which leaves their scratch folders; they go into this one.
  mkdir -p "$dir/tmp"
  (cd "$dir" && TMPDIR="$dir/tmp" AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_FAST_CAL=1 \
      AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 \
      timeout $((seconds + 60)) afl-fuzz -i seeds -o findings -m none -t 5000 -V "$seconds" \
      ${max_len:+-G "$max_len"} -x "$out/$name.dict" -- "$out/$name" >fuzz.log 2>&1) || {
    tail -30 "$dir/fuzz.log"; echo "$name failed under afl-fuzz"; return 1; }
  local stats="$dir/findings/default/fuzzer_stats" execs crashes hangs
  [ -f "$stats" ] || { tail -30 "$dir/fuzz.log"; echo "$name: afl-fuzz left no statistics"; return 1; }
  execs=$(sed -n 's/^execs_done *: *//p' "$stats")
  crashes=$(sed -n 's/^saved_crashes *: *//p;s/^unique_crashes *: *//p' "$stats")
  hangs=$(sed -n 's/^saved_hangs *: *//p;s/^unique_hangs *: *//p' "$stats")
  [ "${execs:-0}" -gt 0 ] || { echo "$name: afl-fuzz ran nothing"; return 1; }
  [ "${crashes:-0}" -eq 0 ] || { echo "$name crashed under afl-fuzz; see $dir/findings/default/crashes"; return 1; }
  # afl-fuzz calls an input a hang past its 5 s limit, which a busy machine can make a slow
  # input take; each is replayed alone, and one that still does not end in a minute is one.
  local slow=0 input
  if [ "${hangs:-0}" -gt 0 ]; then
    for input in "$dir"/findings/default/hangs/id*; do
      [ -f "$input" ] || continue
      timeout 60 "$out/$name" "$input" >"$dir/replay.log" 2>&1 || {
        tail -30 "$dir/replay.log"
        echo "$name hung under afl-fuzz and on its own; see $input"; return 1; }
      slow=$((slow + 1))
    done
  fi
  local note=""
  [ "$slow" -eq 0 ] || note=", $slow slow inputs past afl-fuzz's 5 s that end alone"
  echo "$name (AFL++): $execs runs$note"
}

# Runs one engine's fuzzers side by side, $jobs at a time; fails if any failed.
run_all() {
  local runner=$1 out=$2 pids=() names=() failed=0 i name
  for source in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    "$runner" "$out" "$name" & pids+=($!); names+=("$name")
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "${names[$i]} failed"; failed=1; }; done
  [ "$failed" -eq 0 ] || fail "a fuzzer failed"
}

[ -n "${KARDO_SERVICE_LIBRARY:-}" ] && return 0

flags="-O1 -fno-omit-frame-pointer -gline-tables-only -fsanitize=address -fsanitize-address-use-after-scope"
service_build libfuzzer CC=clang CXX=clang++ \
  CFLAGS="$flags -fsanitize=fuzzer-no-link" CXXFLAGS="$flags -fsanitize=fuzzer-no-link" \
  LIB_FUZZING_ENGINE=-fsanitize=fuzzer
check_out "$scratch/libfuzzer/out"
run_all run_libfuzzer "$scratch/libfuzzer/out"

command -v afl-clang-fast++ >/dev/null || fail "afl-clang-fast++ missing (Debian package afl++)"
driver=/usr/lib/afl/libAFLDriver.a
[ -f "$driver" ] || fail "$driver missing (Debian package afl++)"
service_build afl CC=afl-clang-fast CXX=afl-clang-fast++ CFLAGS="$flags" CXXFLAGS="$flags" \
  LIB_FUZZING_ENGINE="$driver"
check_out "$scratch/afl/out"
run_all run_afl "$scratch/afl/out"
echo "fuzz-service-check: every fuzzer built and ran under libFuzzer and AFL++"
