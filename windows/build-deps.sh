#!/usr/bin/env bash
# Static libjpeg-turbo and libpng for the Windows cross build, from Debian's own source packages (with
# Debian's patches), built with the same mingw-w64 toolchain. Debian's JUCE package leaves these out of
# its modules and links the system copies on Linux only. zlib comes from libz-mingw-w64-dev.
# Their licence notices go to <prefix>/share/licenses/<library>/, with the Debian version they come from
# (the Windows packages carry them).
#   windows/build-deps.sh <prefix>    installs into <prefix>/{include,lib,share}; does nothing if already there
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(realpath -m "$1")
toolchain="$here/../cmake/toolchains/mingw-w64-x86_64.cmake"
[ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/share/licenses/libpng/VERSION" ] && exit 0

work="$prefix/.build"
rm -rf "$work"
mkdir -p "$work"

# Debian's sources, through the Debian mirror this machine's apt uses: one release and one upstream
# version of each, so that the same commit builds the same Windows files on Debian 12 and 13 (any
# Debian revision of that upstream version is taken, the newest; the notices record which).
# SORVEL_WINDOWS_DEPS_SUITE names another release, whose versions the pins below must then match.
suite=${SORVEL_WINDOWS_DEPS_SUITE:-bookworm}
jpeg_upstream=2.1.5
png_upstream=1.6.39
jpeg_src=$("$here/../scripts/debian-source.sh" "$suite" libjpeg-turbo "$jpeg_upstream")
png_src=$("$here/../scripts/debian-source.sh" "$suite" libpng1.6 "$png_upstream")

cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

cmake -Wno-dev -S "$jpeg_src" -B "$work/jpeg" "${cmake_cross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
cmake --build "$work/jpeg" --target install >/dev/null
# JUCE compiles jpeglib with JPEG_INTERNALS, which needs the private header too.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib after <windows.h>, whose rpcndr.h would otherwise suppress jconfig's own
# boolean; JUCE wraps jpeglib in a namespace of its own, where that typedef is what it needs.
sed -i 's/^#ifndef __RPCNDR_H__.*$/#if 1/' "$prefix/include/jconfig.h"

cmake -Wno-dev -S "$png_src" -B "$work/png" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT=/usr/x86_64-w64-mingw32 >/dev/null
cmake --build "$work/png" --target install >/dev/null
[ -f "$prefix/lib/libpng.a" ] || cp "$prefix"/lib/libpng16*.a "$prefix/lib/libpng.a"

notices() { # library, source tree, notice files...
    local library=$1 tree=$2; shift 2
    mkdir -p "$prefix/share/licenses/$library"
    for file in "$@"; do cp "$tree/$file" "$prefix/share/licenses/$library/"; done
    dpkg-parsechangelog -l "$tree/debian/changelog" -S Version >"$prefix/share/licenses/$library/VERSION"
}
notices libjpeg-turbo "$jpeg_src" LICENSE.md README.ijg
notices libpng "$png_src" LICENSE

rm -rf "$work"
echo "Windows dependencies in $prefix"
