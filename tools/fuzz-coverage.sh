#!/usr/bin/env bash
# Where the fuzzers reach: builds them through fuzz/service/build.sh with clang's
# source-based coverage (as a fuzzing service makes its coverage build), lets each grow its
# corpus from its seeds for SECONDS, replays seeds and finds, and writes
#
#   SCRATCH/report/index.html   the HTML report of every line and branch (llvm-cov show)
#   SCRATCH/summary.md          one page: line and branch coverage per reader, per fuzzer
#   SCRATCH/unreached.txt       per reader, each branch that no input took
#
#   tools/fuzz-coverage.sh SCRATCH [SECONDS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
KARDO_SERVICE_LIBRARY=1 source "$root/tools/fuzz-service-check.sh" "${1:?scratch folder}"
seconds=${2:-30}

llvm_bin=/usr/lib/llvm-14/bin
for tool in llvm-cov llvm-profdata; do
  [ -x "$llvm_bin/$tool" ] || fail "$llvm_bin/$tool missing (Debian package llvm-14)"
done

# The engine's own instrumentation too, so that the bounded run can grow the corpus.
flags="-O1 -fno-omit-frame-pointer -gline-tables-only -fprofile-instr-generate -fcoverage-mapping"
flags="$flags -fsanitize=fuzzer-no-link"
service_build coverage CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" \
  LIB_FUZZING_ENGINE=-fsanitize=fuzzer
out="$scratch/coverage/out"
check_out "$out"

# One fuzzer: a bounded run from its seeds into its corpus (its profile thrown away), then
# one replay of the whole corpus, profiled.
grow_and_replay() {
  local out=$1 name=$2 dir="$scratch/coverage/run-$2"
  rm -rf "$dir" && mkdir -p "$dir/corpus"
  unzip -q -d "$dir/corpus" "$out/${name}_seed_corpus.zip"
  # shellcheck disable=SC2046
  (cd "$dir" && LLVM_PROFILE_FILE="$dir/fuzzing.profraw" "$out/$name" \
      -max_total_time="$seconds" -timeout=10 -dict="$out/$name.dict" \
      $(options_of "$out/$name.options" libfuzzer) corpus >fuzz.log 2>&1) || {
    tail -30 "$dir/fuzz.log"; echo "$name failed while growing its corpus"; return 1; }
  rm -f "$dir/fuzzing.profraw"
  # shellcheck disable=SC2046
  (cd "$dir" && LLVM_PROFILE_FILE="$dir/$name.profraw" "$out/$name" -runs=0 \
      $(options_of "$out/$name.options" libfuzzer) corpus >replay.log 2>&1) || {
    tail -30 "$dir/replay.log"; echo "$name failed replaying its corpus"; return 1; }
  "$llvm_bin/llvm-profdata" merge -sparse "$dir/$name.profraw" -o "$dir/$name.profdata"
  echo "$name: $(ls "$dir/corpus" | wc -l) inputs replayed"
}
run_all grow_and_replay "$out"

names=() objects=() profiles=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  names+=("$name"); profiles+=("$scratch/coverage/run-$name/$name.profdata")
  objects+=(-object "$out/$name")
done
"$llvm_bin/llvm-profdata" merge -sparse "${profiles[@]}" -o "$scratch/all.profdata"

# The library's own code only: not the fuzzers, not the system's headers. The paths are
# those of the tree as build.sh saw it, in $SRC/kardo.
src="$scratch/coverage/src/kardo"
ignore='(/kardo/fuzz/|^/usr/)'
rm -rf "$scratch/report"
"$llvm_bin/llvm-cov" show -format=html -output-dir="$scratch/report" -show-branches=count \
  -instr-profile="$scratch/all.profdata" -ignore-filename-regex="$ignore" \
  -project-title="Kardo: where the fuzzers reach" "${objects[@]:1}"
"$llvm_bin/llvm-cov" export -format=text -instr-profile="$scratch/all.profdata" \
  -ignore-filename-regex="$ignore" "${objects[@]:1}" >"$scratch/all-full.json"
"$llvm_bin/llvm-cov" export -format=text -summary-only -instr-profile="$scratch/all.profdata" \
  -ignore-filename-regex="$ignore" "${objects[@]:1}" >"$scratch/all.json"
"$llvm_bin/llvm-cov" report -show-functions -instr-profile="$scratch/all.profdata" \
  -ignore-filename-regex="$ignore" "${objects[@]:1}" \
  "$src/game/game.cpp" "$src/platform/files.cpp" >"$scratch/all-functions.txt"
for name in "${names[@]}"; do
  run="$scratch/coverage/run-$name"
  "$llvm_bin/llvm-cov" export -format=text -summary-only -instr-profile="$run/$name.profdata" \
    -ignore-filename-regex="$ignore" "$out/$name" >"$run/$name.json"
  "$llvm_bin/llvm-cov" report -show-functions -instr-profile="$run/$name.profdata" \
    -ignore-filename-regex="$ignore" "$out/$name" \
    "$src/game/game.cpp" "$src/platform/files.cpp" >"$run/$name-functions.txt"
done

python3 "$root/tools/fuzz-coverage-summary.py" "$scratch" "$src" "$seconds" "${names[@]}"
echo "The report: $scratch/report/index.html"
echo "The summary: $scratch/summary.md; the branches no input took: $scratch/unreached.txt"
