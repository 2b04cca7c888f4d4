#!/usr/bin/env bash
# Builds the pages' folder (every program's page) with Debian's Emscripten.
# usage: web/build.sh OUT_DIR [BUILD_DIR]   (BUILD_DIR defaults to OUT_DIR-cmake)
set -eu
out=$(realpath -m "$1")
build=$(realpath -m "${2:-$1-cmake}")
source=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-6}
[ "$jobs" -gt 6 ] && jobs=6
if ! command -v emcmake >/dev/null 2>&1; then
  echo "web/build.sh: emcmake is missing; install Debian's emscripten (make deps)" >&2
  exit 1
fi
# Debian's emcc runs its JavaScript tools with the node on PATH; one that is not Debian's
# does not look in Debian's folder of JavaScript modules by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARDO_TESTS=OFF \
  -DKARDO_BENCH=OFF -DKARDO_WEB_DIR="$out" >/dev/null
cmake --build "$build" -j "$jobs" --target kardo_web
echo "The pages are in $out (the game's at its top, the index at programs/)"
