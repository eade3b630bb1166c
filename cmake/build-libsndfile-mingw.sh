#!/usr/bin/env bash
# Builds libsndfile for the 32-bit Windows build (i686-w64-mingw32) from Debian's own source
# package, as a static library without external codecs (no FLAC, Ogg, Vorbis, Opus, MPEG), so
# that modhost.exe reads and writes WAV, RF64, W64, AIFF, AU, CAF ... and imports nothing new.
#
#   cmake/build-libsndfile-mingw.sh [DEPS_DIR]     (default: build/deps)
#
# Installs into DEPS_DIR/libsndfile-mingw, where the mingw preset looks for it; does nothing
# when that is already there. Needs apt's deb-src lists (./run enables them) and dpkg-dev.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build/deps}" && cd "${1:-$root/build/deps}" && pwd)
prefix=$deps/libsndfile-mingw
jobs=${JOBS:-2}

if [ -f "$prefix/lib/libsndfile.a" ] && [ -f "$prefix/include/sndfile.h" ]; then
  echo "libsndfile for Windows is already in $prefix"
  exit 0
fi

work=$deps/libsndfile-source
rm -rf "$work" "$prefix.partial"
mkdir -p "$work"
# apt's sandbox user must be able to write here, or apt warns and fetches as root.
chmod 0777 "$work" 2>/dev/null || true
(cd "$work" && apt-get source --quiet libsndfile)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsndfile-*' | head -n 1)
[ -n "$source_dir" ] || { echo "apt-get source left no libsndfile folder in $work" >&2; exit 1; }

# The same floating-point discipline as the project's own 32-bit code.
cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-msse2 -mfpmath=sse -ffp-contract=off" \
  -DCMAKE_INSTALL_PREFIX="$prefix.partial" \
  -DBUILD_SHARED_LIBS=OFF \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_EXPERIMENTAL=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
  -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_PKGCONFIG_MODULE=OFF \
  -DINSTALL_MANPAGES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON
cmake --build "$work/build" -j "$jobs"
cmake --install "$work/build"
# Appears whole or not at all, so an interrupted build is started again next time.
mv "$prefix.partial" "$prefix"
rm -rf "$work"
echo "libsndfile for Windows installed in $prefix"
