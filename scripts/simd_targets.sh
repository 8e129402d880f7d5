#!/usr/bin/env bash
# The golden-image tests, the allocation-failure table, the runs of samples
# against samples alone and the drawings on many threads of a built tree,
# once on each SIMD path (QX_SIMD=scalar, sse4, avx2, avx512): every path must
# draw the very same bytes and fail as cleanly. A path this CPU lacks is
# skipped with a line that says so (the test programs end with status 77).
#
#   scripts/simd_targets.sh [BUILD]    (BUILD defaults to build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
probe=$build/tests/qx_test_shading
[ -x "$probe" ] || {
  echo "simd_targets: no $probe; run make test first" >&2
  exit 2
}
for target in scalar sse4 avx2 avx512; do
  status=0
  QX_SIMD=$target "$probe" --gtest_filter='NoiseBatch.TheTargetIsChosenByItsExactName' \
    >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 77 ]; then
    echo "simd_targets: $target: this CPU or this build lacks it, skipped"
    continue
  fi
  [ "$status" -eq 0 ] || {
    echo "simd_targets: $target: the probe failed with status $status" >&2
    exit 1
  }
  echo "simd_targets: $target"
  QX_SIMD=$target ctest --test-dir "$build" -R '(Golden|AllocationFailure|EvaluateRun|DrawEngine|Threads)\.' --no-tests=error \
    --output-on-failure -j 2
done
