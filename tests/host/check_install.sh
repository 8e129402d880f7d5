#!/usr/bin/env bash
# Installs the build tree into a scratch prefix (not the configured one), moves
# the installed tree somewhere else, and builds a tiny C host against it there
# through the CMake package and through pkg-config, each with the shared and
# the static library. Both find the tree from where it now lies.
# usage: check_install.sh BUILD_DIR HOST_SOURCE_DIR C_COMPILER
set -euo pipefail
build=$1 hostdir=$2 cc=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/installed" >/dev/null
prefix=$scratch/moved/tree
mkdir -p "$scratch/moved"
mv "$scratch/installed" "$prefix"
libdir=$(dirname "$(find "$prefix" -name 'libqx32100.so.1' | head -n 1)")
for f in include/qx32100.h; do test -f "$prefix/$f" || { echo "missing $f"; exit 1; }; done
test -f "$libdir/libqx32100.a" || { echo "missing libqx32100.a"; exit 1; }
test "$(readlink "$libdir/libqx32100.so")" = libqx32100.so.1 || { echo "bad .so link"; exit 1; }
# The tool, when built, is installed beside the library and finds it there.
if [ -x "$build/tools/qxtex/qxtex" ]; then
  "$prefix/bin/qxtex" --version >/dev/null || { echo "installed qxtex does not run"; exit 1; }
fi

# CMake package
cmake -S "$hostdir" -B "$scratch/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$scratch/cmake-host" >/dev/null
LD_LIBRARY_PATH=$libdir "$scratch/cmake-host/installed_host"
"$scratch/cmake-host/installed_host_static"

# pkg-config, shared and static
export PKG_CONFIG_PATH=$libdir/pkgconfig
pc() { pkg-config "$@" qx32100; }
incdir=$(pc --variable=includedir)
[ "$(cd "$incdir" && pwd -P)" = "$(cd "$prefix/include" && pwd -P)" ] ||
  { echo "pkg-config does not point at the tree: $incdir"; exit 1; }
"$cc" -std=c99 -o "$scratch/pc-host" "$hostdir/../installed_host.c" \
      $(pc --cflags --libs)
LD_LIBRARY_PATH=$libdir "$scratch/pc-host"
"$cc" -std=c99 -o "$scratch/pc-host-static" "$hostdir/../installed_host.c" \
      $(pc --cflags) "$libdir/libqx32100.a" $(pc --libs-only-l --static | sed 's/-lqx32100//')
"$scratch/pc-host-static"
echo "installed tree: CMake package and pkg-config hosts run"
