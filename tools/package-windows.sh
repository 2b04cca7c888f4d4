#!/usr/bin/env bash
# Builds the Windows zip: every program as a 64-bit .exe with mingw-w64, SDL2.dll from
# Debian's own SDL2 source with the same compiler, the game's data, README.txt and the
# licences.
#
#   tools/package-windows.sh [OUT]     (OUT: build/package-windows)
#
# SDL2's source comes through a source list of this build's own (OUT/sdl2/sources.list),
# so the machine's apt sources stay as they are; it is fetched once and kept in OUT.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/package-windows}" && cd "${1:-$top/build/package-windows}" && pwd)
jobs=${JOBS:-6}
toolchain=$top/cmake/toolchains/windows.cmake
version=$(sed -n 's/^project(kardo VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name=kardo-$version-windows-x64
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# SDL2's source, as Debian ships it, from the mirror the machine's own list names.
sdl=$out/sdl2
mkdir -p "$sdl/lists/partial"
if ! ls -d "$sdl"/libsdl2-*/ >/dev/null 2>&1; then
  mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  [ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(http[^ ]*debian\) .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    > "$sdl/sources.list"
  apt_options=(-o "Dir::Etc::SourceList=$sdl/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o "Dir::State::Lists=$sdl/lists" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  (cd "$sdl" && apt-get "${apt_options[@]}" source -qq libsdl2)
fi
source=$(ls -d "$sdl"/libsdl2-*/ | head -n 1)

if [ ! -f "$sdl/install/bin/SDL2.dll" ]; then
  cmake -S "$source" -B "$sdl/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF "${launcher[@]}" >/dev/null
  cmake --build "$sdl/build" -j "$jobs" >/dev/null
  cmake --install "$sdl/build" --prefix "$sdl/install" >/dev/null
fi

# The programs, with the window.
cmake -S "$top" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DKARDO_TESTS=OFF -DKARDO_BENCH=OFF -DKARDO_WERROR=ON -DKARDO_CROSS_DRAWING=ON \
  -DSDL2_DIR="$sdl/install/lib/cmake/SDL2" -DCMAKE_EXE_LINKER_FLAGS=-s "${launcher[@]}" >/dev/null
cmake --build "$out/build" -j "$jobs" >/dev/null

# The folder the zip holds, and the zip.
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
for program in kardo kardo-edit kardo-view kardo-modes; do
  cp "$out/build/app/$program.exe" "$stage/"
done
for example in shapes slideshow paint picture-info; do
  cp "$out/build/examples/$example/$example.exe" "$stage/"
done
cp "$sdl/install/bin/SDL2.dll" "$stage/"
for file in lv1.txt scorebar.bmp titbalk.bmp underbar.bmp bALL.bmp block.bmp; do
  cp "$top/assets/$file" "$stage/"
done
# Text files for Notepad and its kin, with Windows' line ends.
sed 's/$/\r/' "$top/packaging/windows/README.txt" > "$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" > "$stage/LICENSE.txt"
sed 's/$/\r/' "$source/LICENSE.txt" > "$stage/SDL2-LICENSE.txt"
# The same bytes for the same tree: every file dated by the last commit.
stamp=$(TZ=UTC git -C "$top" log -1 --date=format-local:'%Y-%m-%d %H:%M:%S' --format=%cd 2>/dev/null || echo '2027-01-01 00:00:00')
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip --mtime="$stamp UTC" "$name")
echo "$out/$name.zip"
