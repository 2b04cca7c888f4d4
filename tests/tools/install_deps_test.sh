#!/usr/bin/env bash
# What the make commands would install on a bare machine: tools/install-deps.sh as each
# command calls it, with dpkg-query, apt-get, id and sudo stood in by doubles.
#   usage: install_deps_test.sh SOURCE_DIR
set -u
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The doubles: nothing is installed unless INSTALLED says "all"; apt-get writes what it was
# asked to install; id answers UID; sudo is there only when SUDO=yes.
mkdir "$scratch/bin"
cat > "$scratch/bin/dpkg-query" <<'DOUBLE'
#!/bin/sh
[ "${INSTALLED:-}" = all ] && printf 'install ok installed' && exit 0
echo "dpkg-query: no packages found matching $3" >&2
exit 1
DOUBLE
cat > "$scratch/bin/apt-get" <<'DOUBLE'
#!/bin/sh
[ "$1" = install ] && shift 4 && echo "$*" >> "$APT_LOG"
exit 0
DOUBLE
cat > "$scratch/bin/id" <<'DOUBLE'
#!/bin/sh
echo "${UID_DOUBLE:-0}"
DOUBLE
cat > "$scratch/bin/sudo" <<'DOUBLE'
#!/bin/sh
[ "${SUDO:-}" = yes ] || exit 1
[ "$1" = -n ] && exit 0
exec "$@"
DOUBLE
cat > "$scratch/bin/npm" <<'DOUBLE'
#!/bin/sh
DOUBLE
chmod +x "$scratch/bin"/*

# The deps line that `make COMMAND` runs, as make itself prints it.
deps_of() {
  make -s -n -C "$source" "$1" | grep 'install-deps.sh' | head -1
}

# Runs a deps line on the bare machine; sets installed (what apt-get got) and code.
install() {
  local line=$1
  shift
  export APT_LOG="$scratch/apt.log"
  rm -f "$APT_LOG"
  out=$(cd "$source" && env PATH="$scratch/bin:$PATH" "$@" bash -c "$line" 2>&1)
  code=$?
  installed=$(cat "$APT_LOG" 2>/dev/null | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
}

has() { case " $installed" in *" $1 "*) return 0 ;; esac; return 1; }

# make run: the compiler, CMake and SDL2, nothing of the tests or the page.
install "$(deps_of run)"
[ "$code" -eq 0 ] || fail "make run's install step failed: $out"
[ "$installed" = "build-essential cmake g++ libsdl2-dev pkg-config " ] ||
  fail "make run installs: $installed"
# ... and its build is configured without the tests.
make -s -n -C "$source" run | grep -q -- '-DKARDO_TESTS=OFF' ||
  fail "make run configures the tests"

# make test: everything the tests use, the page's included; make web: the page's tools.
install "$(deps_of test)"
for p in build-essential libsdl2-dev googletest clang xvfb imagemagick lintian mandoc \
         emscripten chromium nodejs scdoc doxygen; do
  has "$p" || fail "make test does not install $p: $installed"
done
install "$(deps_of web)"
for p in cmake emscripten python3; do
  has "$p" || fail "make web does not install $p: $installed"
done
# Building and serving a static folder needs no browser and no npm.
for p in googletest clang xvfb chromium; do
  has "$p" && fail "make web installs $p: $installed"
done
install "$(deps_of install)"
has scdoc || fail "make install does not install scdoc: $installed"
has doxygen || fail "make install does not install doxygen for the reference: $installed"
has emscripten && fail "make install installs emscripten: $installed"

# Nothing missing: nothing installed, nothing said.
install "$(deps_of test)" INSTALLED=all
[ "$code" -eq 0 ] && [ -z "$installed" ] && [ -z "$out" ] ||
  fail "with everything there: exit $code, installed \"$installed\", said \"$out\""

# A user without root: through sudo where it may, otherwise a clear line and no apt-get.
install "$(deps_of run)" UID_DOUBLE=1000 SUDO=yes
[ "$code" -eq 0 ] && has libsdl2-dev || fail "through sudo: exit $code, installed $installed"
install "$(deps_of run)" UID_DOUBLE=1000 SUDO=no
[ "$code" -eq 1 ] && [ -z "$installed" ] || fail "without root or sudo: exit $code, $installed"
case "$out" in
  *"apt-get install build-essential cmake pkg-config g++ libsdl2-dev"*) ;;
  *) fail "without root or sudo it says: $out" ;;
esac

# A group that does not exist is a mistake, not an empty list.
install "tools/install-deps.sh runn"
[ "$code" -eq 2 ] || fail "an unknown group gives exit $code: $out"

[ "$failures" -eq 0 ] && echo "ok"
exit $((failures > 0))
