#!/usr/bin/env bash
# Prepares the page test: puppeteer-core from the lock file, and the page built with
# Emscripten.  usage: setup.sh BUILD_FOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
for tool in node npm emcmake /usr/bin/chromium; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "setup.sh: $tool is missing; run tools/install-deps.sh (make deps)" >&2
    exit 1
  fi
done
cp "$here/package.json" "$here/package-lock.json" "$out/"
if ! cmp -s "$here/package-lock.json" "$out/node_modules/.package-lock.json.copy" 2>/dev/null; then
  (cd "$out" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$out/node_modules/.package-lock.json.copy"
fi
"$here/../../web/build.sh" "$out/site" "$out/web-cmake"
