#!/usr/bin/env bash
# Builds the test programs of code that runs threads with ThreadSanitizer and runs them.
# Usage: scripts/test-threads.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/tsan}
# Test program and the tests in it that start threads.
targets=(dxf_reader_test mosk_parallel_writer_test platform_produce_in_order_test
  platform_ordered_slots_test runtime_tests runtime_array_ready_ahead_test view_tests
  platform_ready_now_test)
filters=("Parallel.*:File.AStopRequest*" "*" "*" "*" "String.*:Batches.*:GrowingArray.*" "*" "ViewPicking.*"
  "*")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRIL_WERROR=ON \
  -DVANTRIL_SANITIZE_THREAD=ON -DVANTRIL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
# Each program has a time limit, as under ctest: a deadlock fails the run instead of holding it.
for i in "${!targets[@]}"; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 900 \
    "$build/bin/${targets[$i]}" --gtest_filter="${filters[$i]}" --gtest_brief=1
done
