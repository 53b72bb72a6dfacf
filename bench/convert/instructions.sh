#!/usr/bin/env bash
# Instructions per entity of the conversion: callgrind counts the selection walk (CollectMeshes)
# of bench_convert's BM_Faces3DOnce, one walk over 100,000 3D faces (half quads, half triangles),
# and of BM_SolidsOcsOnce, one walk over 100,000 SOLIDs each on a tilted plane of its own.
# Instruction counts do not depend on the machine's load, unlike times.
# Usage: bench/convert/instructions.sh [BUILD_DIR]   (default build/release; needs valgrind,
# which scripts/setup.sh --bench installs)
set -euo pipefail

build=${1:-build/release}
bench="$build/bin/bench_convert"
count=100000
[[ -x "$bench" ]] || { echo "instructions.sh: $bench is missing; build bench_convert first" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "instructions.sh: valgrind is missing (scripts/setup.sh --bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count_walk BENCHMARK WHAT UNIT
count_walk() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --toggle-collect='CollectMeshes*' \
    "$bench" --benchmark_filter="^$1/" > "$work/bench.txt" 2> "$work/valgrind.txt"
  local collected
  collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.txt")
  [[ -n "$collected" ]] || { cat "$work/valgrind.txt" >&2; exit 1; }
  echo "conversion of $count $2: $collected instructions, $((collected / count)) per $3"
}

count_walk BM_Faces3DOnce "3D faces" face
count_walk BM_SolidsOcsOnce "SOLIDs with an OCS" solid
