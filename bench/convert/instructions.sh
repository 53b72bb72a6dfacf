#!/usr/bin/env bash
# Instructions per 3D face of the conversion: callgrind counts the selection walk (CollectMeshes)
# of bench_convert's BM_Faces3DOnce, one walk over 100,000 3D faces (half quads, half triangles).
# Instruction counts do not depend on the machine's load, unlike times.
# Usage: bench/convert/instructions.sh [BUILD_DIR]   (default build/release; needs valgrind,
# which scripts/setup.sh --bench installs)
set -euo pipefail

build=${1:-build/release}
bench="$build/bin/bench_convert"
faces=100000
[[ -x "$bench" ]] || { echo "instructions.sh: $bench is missing; build bench_convert first" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "instructions.sh: valgrind is missing (scripts/setup.sh --bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --toggle-collect='CollectMeshes*' \
  "$bench" --benchmark_filter='^BM_Faces3DOnce' > "$work/bench.txt" 2> "$work/valgrind.txt"
collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.txt")
[[ -n "$collected" ]] || { cat "$work/valgrind.txt" >&2; exit 1; }
echo "conversion of $faces 3D faces: $collected instructions, $((collected / faces)) per face"
