#!/bin/sh
# Builds the Debian package in a build folder of its own, with the compiler
# and linker flags Debian builds its packages with (dpkg-buildflags, every
# hardening feature: fortified functions, stack protector, read-only
# relocations and immediate binding, position-independent executables),
# without the tests, and packs it with CPack.
#
# Usage: tools/build-package.sh BUILD_DIR
# Prints the path of the .deb as its last line.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build_dir=$(cd "$1" && pwd)

# From the source folder: the flags map it to "." in the debug information.
cd "$source_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Build type None: the optimisation and debug flags are Debian's alone.
cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=None \
    -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build "$build_dir"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/*.deb
