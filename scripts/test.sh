#!/usr/bin/env bash
# Builds twice (optimised, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for kind in release asan; do
  dir=build/$kind
  if [ $kind = asan ]; then
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGM_SANITIZE=ON -DGM_BUILD_BENCH=OFF >/dev/null
  else
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build $dir -j "$jobs"
  # The API reference: every public name documented, or the build fails.
  if [ $kind = release ]; then cmake --build $dir --target docs; fi
  echo "== tests: $kind build"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir $dir --output-on-failure -j "$jobs" --timeout 300
done
# The fuzz targets, each for a short bounded time (skipped without clang).
scripts/fuzz.sh
