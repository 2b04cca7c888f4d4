#!/usr/bin/env bash
# Installs the Debian packages that Kardo needs for what is asked, when they are missing.
#
#   tools/install-deps.sh GROUP...      (no GROUP: every group)
#
# The groups, by purpose, so that playing does not wait for a browser or a test suite:
#   run      building and playing: the compiler, CMake, SDL2
#   install  make install, make package and make docs: the manual pages, icons, the
#            reference and the .deb tools
#   test     the tests, benchmarks and fuzzers and what they compare against (and cross
#            and windows),
#            the browser that drives the pages' tests and Node's npm for its driver, and
#            mmdebstrap for the clean machine's test and clang-format for make format
#   cross    make package ARCH=arm64 and the arm64 and s390x tests: the cross compilers,
#            qemu-user, and arm64's SDL2 through multiarch (dpkg gets the arm64 architecture)
#   windows  make package-windows and the tests under Wine: the mingw-w64 cross compiler,
#            Wine, and dpkg-source for SDL2's own source
#   web      building and serving the pages: Emscripten (which brings Node) and python3
#
# Runs apt-get as root, through sudo otherwise, and says clearly what to do if neither works.
set -eu

group_run=(build-essential cmake pkg-config g++ libsdl2-dev)
group_install=(python3 scdoc doxygen dpkg-dev fakeroot file)
group_test=(
  clang libclang-rt-14-dev clang-format llvm-14 afl++ zip unzip
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-image-dev libgif-dev libstb-dev
  python3-pil imagemagick
  xvfb xdotool x11-utils
  chromium nodejs
  lintian man-db mandoc xdg-user-dirs desktop-file-utils
  mmdebstrap
)
group_web=(emscripten python3)
group_cross=(crossbuild-essential-arm64 crossbuild-essential-s390x qemu-user libsdl2-dev:arm64)
cross_architectures=(arm64)
group_windows=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(run install test web)

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    run) packages+=("${group_run[@]}") ;;
    install) packages+=("${group_install[@]}") ;;
    test) packages+=("${group_test[@]}" "${group_cross[@]}" "${group_windows[@]}") ;;
    cross) packages+=("${group_cross[@]}") ;;
    windows) packages+=("${group_windows[@]}") ;;
    web) packages+=("${group_web[@]}") ;;
    *)
      echo "install-deps.sh: no group \"$group\" (run, install, test, web, cross or windows)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  case " ${missing[*]} " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The pages' tests install their driver with npm, which some builds of node that are not
# Debian's bring along; Debian's npm is needed otherwise.
for group in "${groups[@]}"; do
  if [ "$group" = test ] && ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
    break
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}) or give this user sudo, then run make again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A package of another architecture (libsdl2-dev:arm64) needs that architecture in dpkg.
for arch in "${cross_architectures[@]}"; do
  case " ${missing[*]} " in *":$arch "*)
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${run[@]}" dpkg --add-architecture "$arch"
  esac
done
"${run[@]}" apt-get update -q
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
