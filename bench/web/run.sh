#!/usr/bin/env bash
# The page's benchmarks: builds the page and puppeteer-core (as the page test does) and the
# floor pages (emcc -O2), then runs bench_web.js against the native kardo given and
# bench_frames.js against the floors. BEFORE (a folder of pages) and KARDO_BEFORE (a native
# kardo) add an earlier build to bench_frames.js's run.
# usage: run.sh KARDO_BINARY [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build/bench-web"
kardo=$(realpath "$1")
"$root/tests/web/setup.sh" "$out" >/dev/null
python=/usr/bin/python3
[ -x "$python" ] || python=python3
floor="$out/floor"
mkdir -p "$floor"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcc -O2 "$here/floor.c" -o "$floor/floor-once.js"
emcc -O2 -DFLOOR_REDRAW "$here/floor.c" -o "$floor/floor-redraw.js"
cp "$here/floor-once.html" "$here/floor-redraw.html" "$floor/"
# The window's floor, built beside the program in the same build.
sdl_floor="$(dirname "$kardo")/../bench/process/sdl_peer"
node "$here/bench_web.js" --web "$out/site" --kardo "$kardo" --assets "$root/assets" \
  --serve "$root/web/serve.py" --python "$python" --modules "$out/node_modules" \
  --seconds "${2:-8}"
exec node "$here/bench_frames.js" --web "$out/site" --floor "$floor" --kardo "$kardo" \
  --sdl-floor "$sdl_floor" --assets "$root/assets" --serve "$root/web/serve.py" \
  --python "$python" --modules "$out/node_modules" \
  ${BEFORE:+--before "$(realpath "$BEFORE")"} \
  ${KARDO_BEFORE:+--kardo-before "$(realpath "$KARDO_BEFORE")"}
