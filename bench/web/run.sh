#!/usr/bin/env bash
# The page's benchmark: builds the page and puppeteer-core (as the page test does) and runs
# bench_web.js against the native kardo given.  usage: run.sh KARDO_BINARY [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build/bench-web"
"$root/tests/web/setup.sh" "$out" >/dev/null
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec node "$here/bench_web.js" --web "$out/site" --kardo "$1" --assets "$root/assets" \
  --serve "$root/web/serve.py" --python "$python" --modules "$out/node_modules" \
  --seconds "${2:-8}"
