#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kardo need, when missing.
# Runs apt-get as root, through sudo otherwise, and says clearly what to do if neither works.
set -eu

packages=(
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libgif-dev libstb-dev
  python3 python3-pil imagemagick
  xvfb xdotool x11-utils
  dpkg-dev fakeroot lintian file man-db xdg-user-dirs desktop-file-utils
  emscripten chromium nodejs
)

# Cross builds and their tests under qemu-user (make package ARCH=arm64, the arm64 and s390x
# part of make test): Debian's cross compilers, qemu-user, and arm64's SDL2 through
# multiarch, for which the arm64 architecture is added to dpkg first.
cross_architectures=(arm64)
cross_packages=(
  crossbuild-essential-arm64 crossbuild-essential-s390x qemu-user libsdl2-dev:arm64
)
packages+=("${cross_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm comes with some builds of node that are not Debian's; Debian's npm is needed otherwise.
command -v npm >/dev/null 2>&1 || missing+=(npm)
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
for arch in "${cross_architectures[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${run[@]}" dpkg --add-architecture "$arch"
done
"${run[@]}" apt-get update -q
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
