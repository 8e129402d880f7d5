#!/usr/bin/env bash
# The golden-image tests of unoptimised (-O0) builds with g++ and with clang:
# the pictures must be the very bytes that the optimised builds give, since
# the floating-point model is pinned.
set -euo pipefail
cd "$(dirname "$0")/.."
for compiler in gcc:g++ clang:clang++; do
  cc=${compiler%%:*}
  cxx=${compiler##*:}
  build=build-debug-$cc
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DQX_BUILD_BENCH=OFF -DQX_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target qx_test_render
  ctest --test-dir "$build" -R Golden --no-tests=error --output-on-failure
done
