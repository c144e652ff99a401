#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the multi-threaded tests under
# ThreadSanitizer, and every fuzz target for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDBGATE_SANITIZE=address,undefined -DDBGATE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")
# The multi-threaded tests once more under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DDBGATE_SANITIZE=thread -DDBGATE_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target tsan_tests
(cd build-tsan && ctest --output-on-failure -j"$jobs" -L tsan)
# The fuzz targets, each for a few seconds (scripts/fuzz.sh without a time runs them longer).
bash scripts/fuzz.sh 12
