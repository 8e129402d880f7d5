#!/usr/bin/env bash
# Fuzzes the readers: builds the fuzz targets with clang, libFuzzer and the
# sanitizers in build-fuzz/, writes the seed corpora and replays them and the
# kept crashers (ctest), then runs every target for the given number of
# seconds (default 60), all at once. New inputs go to build-fuzz/fuzz/work/<t>,
# faulty ones to build-fuzz/fuzz/artifacts/. Fails when a target fails. The
# seeds are build-fuzz/fuzz/corpus/<t>, for the recipe target the tool's
# presets and fuzz/seeds/recipe/, for the png, jpeg and request targets
# fuzz/seeds/png/, fuzz/seeds/jpeg/ and fuzz/seeds/request/.
#
# usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(stream load tiff bmp roundtrip recipe png jpeg request)
build=${FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON \
  -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF -DQX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure

dir=$build/fuzz
mkdir -p "$dir/artifacts"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/work/$t"
  seeds=("$dir/corpus/$t")
  [ "$t" = recipe ] && seeds=(tools/texkit/presets fuzz/seeds/recipe)
  case $t in png | jpeg | request) seeds=("fuzz/seeds/$t") ;; esac
  # A crash, a leak, a hang (10 s), more than 512 MB in one allocation or
  # 2 GB in all ends the run with the input written to artifacts/.
  "$dir/qx_fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t-" \
    "$dir/work/$t" "${seeds[@]}" >"$dir/work/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/work/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/work/$t.log")
  printf '%-10s %-6s %10s executions %7s per second\n' "$t" "$status" "${runs:-?}" "${rate:-?}"
  if [ "$status" = FAILED ]; then
    grep -E 'ERROR|SUMMARY|runtime error|invariant|Test unit written' "$dir/work/$t.log" | head -20 || true
  fi
done
exit $failed
