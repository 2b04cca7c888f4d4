#!/bin/bash -eu
# Builds Kardo's fuzz entry points as a continuous fuzzing service builds a project: with
# the compilers, flags and engine it gives ($CC, $CXX, $CFLAGS, $CXXFLAGS,
# $LIB_FUZZING_ENGINE), the tree in $SRC/kardo, scratch space in $WORK, and everything the
# service runs written to $OUT, per fuzzer NAME:
#
#   NAME                  the fuzzer
#   NAME_seed_corpus.zip  its seeds: the folders of fuzz/seeds-NAME.txt, each file once
#   NAME.dict             the format's magic numbers and field values
#   NAME.options          the engine's flags for it (the longest input worth trying)
#
# Nothing is fetched and nothing needs root. KARDO_SRC names another tree (the local check
# uses it); the service leaves it unset.
root=${KARDO_SRC:-$SRC/kardo}
here="$root/fuzz/service"
build="$WORK/kardo-build"

# The sanitizers and the engine's instrumentation are in the flags; the build adds none of
# its own, builds no tests, no benchmarks and no window host (no SDL2 in the image).
cmake -S "$root" -B "$build" \
  -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DKARDO_FUZZING_ENGINE="$LIB_FUZZING_ENGINE" \
  -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF -DKARDO_WINDOW=OFF
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$build" --target kardo_fuzzers -j "$jobs"

# Files of the seed folders that are no input: the collections' licences, indexes and
# notes, and the reference renderings kept beside the pictures.
is_paperwork() {
  case "${1##*/}" in
    LICENSE* | COPYING* | README* | TESTS | INDEX.tsv | checksums.* | *.md | *.html | *.py | \
      *.conf | *.png | *.rgba | *.icc | *.xmp) return 0 ;;
  esac
  return 1
}

# Each seed folder of the fuzzer's list, as a folder of the tree (the third-party pictures
# are in tests/corpus).
seed_folders() {
  local list="$root/fuzz/seeds-$1.txt" entry
  [ -f "$list" ] || return 0
  while read -r entry; do
    [ -n "$entry" ] || continue
    [ -d "$root/$entry" ] || { echo "build.sh: seed folder $entry of $1 is missing" >&2; exit 1; }
    echo "$root/$entry"
  done <"$list"
}

# The format's first byte, for the fuzzers that take the input's first byte as their
# choice of pixel kind and placement (fuzz/fuzz_support.h, ChooseFrom) and draw the file
# with that byte set back.
choice_byte() {
  case "$1" in fuzz_bmp) echo 66 ;; fuzz_gif) echo 71 ;; fuzz_pcx) echo 10 ;; esac
}

# Keeps one input in the seed folder, named by its SHA-1 as the engines name the inputs
# they keep, so that each content is there once.
keep_seed() {
  local sum
  sum=$(sha1sum "$1") && sum=${sum%% *}
  [ -e "$2/$sum" ] || cp "$1" "$2/$sum"
}

# The seeds of one fuzzer in one zip, none longer than the fuzzer's max_len. A picture
# seeds a fuzzer with a choice byte twice: as it is (the first pixel kind and placement)
# and with its first byte choosing one of the other fifteen, in turn from seed to seed, so
# that every kind and placement starts from real pictures.
seed_zip() {
  local name=$1 max_len=$2 seeds="$WORK/seeds-$1" folder file first choice turn=0
  local variant="$WORK/variant"
  rm -rf "$seeds" && mkdir -p "$seeds"
  choice=$(choice_byte "$name")
  for folder in $(seed_folders "$name"); do
    while IFS= read -r -d '' file; do
      is_paperwork "$file" && continue
      [ "$(stat -c %s "$file")" -le "$max_len" ] || continue
      keep_seed "$file" "$seeds"
      [ -n "$choice" ] && [ -s "$file" ] || continue
      first=$(od -An -tu1 -N1 "$file" | tr -d ' ')
      [ "$first" -eq "$choice" ] || continue
      turn=$((turn % 15 + 1))
      { printf "\\$(printf %o $((choice ^ turn)))"; tail -c +2 "$file"; } >"$variant"
      keep_seed "$variant" "$seeds"
    done < <(find "$folder" -type f -print0 | sort -z)
  done
  rm -f "$variant"
  rm -f "$OUT/${name}_seed_corpus.zip"
  if [ -n "$(ls -A "$seeds")" ]; then
    (cd "$seeds" && zip -q -X -r "$OUT/${name}_seed_corpus.zip" .)
  fi
}

for binary in "$build"/fuzz/fuzz_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name=${binary##*/}
  cp "$binary" "$OUT/$name"
  cp "$here/$name.dict" "$OUT/$name.dict"
  max_len=1048576
  if [ -f "$here/$name.options" ]; then
    cp "$here/$name.options" "$OUT/$name.options"
    max_len=$(sed -n 's/^ *max_len *= *\([0-9]*\).*/\1/p' "$here/$name.options" | head -1)
    max_len=${max_len:-1048576}
  fi
  seed_zip "$name" "$max_len"
done
