#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang in build/fuzz and runs each for the given
# number of seconds (default 30) on its seed corpus. Exits non-zero when a target finds a crash.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build/fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTRIL_BUILD_FUZZ=ON -DVANTRIL_BUILD_TESTS=OFF -DVANTRIL_BUILD_BENCH=OFF >/dev/null
# Fuzz targets are named <area>_fuzz after their folder fuzz/<area>/.
targets=()
for dir in fuzz/*/; do
  area=$(basename "$dir")
  [[ -f "$dir/CMakeLists.txt" ]] && targets+=("${area}_fuzz")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz/run.sh: no fuzz targets under fuzz/" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}" -j 8

status=0
for target in "${targets[@]}"; do
  area=${target%_fuzz}
  work="$build/corpus/$area"
  mkdir -p "$work"
  seeds=()
  [[ -d "fuzz/$area/corpus" ]] && seeds=("fuzz/$area/corpus")
  echo "fuzz/run.sh: $target for ${seconds}s"
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$target-" "$work" "${seeds[@]}"; then
    echo "fuzz/run.sh: $target failed; the input is in $build/$target-*" >&2
    status=1
  fi
done
exit $status
