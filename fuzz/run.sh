#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang in build/fuzz and runs each for the given
# number of seconds (default 30) on its seed corpus. Exits non-zero when a target finds a crash.
# Without clang or its libFuzzer runtime it says so and exits 0 (CI machines without clang).
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
root=$PWD
build=$root/build/fuzz

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh: skipped: clang++ is not installed (scripts/setup.sh installs clang)"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz/run.sh: skipped: clang++ cannot link -fsanitize=fuzzer (install libclang-rt-14-dev)"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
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
parallel=$(nproc)
cmake --build "$build" --target "${targets[@]}" -j "$parallel"

# Each target runs single-threaded for its time: run up to one per processor at once, each with a
# log of its own, and report them in order when all are done.
declare -A pids
for target in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  area=${target%_fuzz}
  # Absolute paths: a target may change its working directory (shell_fuzz runs in a scratch one).
  work="$build/corpus/$area"
  mkdir -p "$work"
  seeds=()
  [[ -d "fuzz/$area/corpus" ]] && seeds=("$root/fuzz/$area/corpus")
  echo "fuzz/run.sh: $target for ${seconds}s"
  # libFuzzer reports every new input; keep that in a log and show its final figures, or the end
  # of the log when the target fails.
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$target-" "$work" "${seeds[@]}" \
    >"$build/$target.log" 2>&1 &
  pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  if wait "${pids[$target]}"; then
    echo "fuzz/run.sh: $target done"
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | sed 's/^/  /' || true
  else
    tail -n 60 "$log" >&2
    echo "fuzz/run.sh: $target failed; the input is in $build/$target-*, the log in $log" >&2
    status=1
  fi
done
exit $status
