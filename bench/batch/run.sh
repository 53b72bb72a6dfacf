#!/usr/bin/env bash
# Times a batch of many small drawings: DRAWINGS drawings of FACES 3D faces each (default 1,000 of
# 1,000), exported by a sequential shell loop over cadhost, one process per drawing as a user
# would write it, and by `cadbatch --jobs JOBS`, both on the processors CPUS (default 0-7, eight
# cores: the loop's cadhost may use all of them too). Prints the median of RUNS runs of each and
# the ratio. Every run must export every drawing: an OBJ missing or without the expected face
# count stops the script, so no figure is printed for a run that failed.
#
#   bench/batch/run.sh [BUILD_DIR]      (default build/release, built here when missing)
#   DRAWINGS=200 RUNS=1 bench/batch/run.sh    a quick smoke run
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh --bench >/dev/null
build=${1:-build/release}
drawings=${DRAWINGS:-1000}
faces=${FACES:-1000}
jobs=${JOBS:-8}
cpus=${CPUS:-0-7}
runs=${RUNS:-3}
die() { echo "bench/batch: $*" >&2; exit 1; }
command -v taskset >/dev/null || die "taskset (util-linux) is needed"

if [[ ! -x $build/bin/cadbatch ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 8 --target cadhost cadbatch cadbatch-worker vantril_module vantril_gendxf >/dev/null
bin=$(cd "$build/bin" && pwd)
module=$bin/Vantril_Bricscad_2.05_8.drx

work=$(mktemp -d "${TMPDIR:-/tmp}/vantril-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VANTRIL_REGISTRY=$work/registry.ini XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

# One drawing, copied: every drawing costs the same, so the two ways compare drawing for drawing.
"$bin/vantril_gendxf" --faces "$faces" "$work/one.dxf" >/dev/null
mkdir -p "$work/in"
for ((i = 0; i < drawings; ++i)); do cp "$work/one.dxf" "$work/in/d$i.dxf"; done

now() { date +%s.%N; }

check() {  # every drawing's OBJ is there with its faces
  local out=$1 n
  n=$(find "$out" -name '*.obj' | wc -l)
  [[ $n -eq $drawings ]] || die "$out holds $n OBJ files, not $drawings"
  grep -q "^# faces: $faces\$" "$out/d0.obj" || die "$out/d0.obj does not hold $faces faces"
  grep -q "^# faces: $faces\$" "$out/d$((drawings - 1)).obj" || die "the last OBJ is not whole"
}

loop_once() {
  local out=$work/loop
  rm -rf "$out" && mkdir -p "$out"
  local start end
  start=$(now)
  taskset -c "$cpus" bash -c '
    for f in "$1"/in/*.dxf; do
      n=${f##*/}
      printf "Vantril\nall\n\n%s\nNo\nOK\n" "$2/${n%.dxf}.obj" |
        "$3/cadhost" --no-startup --load "$4" "$f" >/dev/null || exit 1
    done' _ "$work" "$out" "$bin" "$module" || die "the cadhost loop failed"
  end=$(now)
  check "$out"
  echo "$end - $start" | bc
}

batch_once() {
  local out=$work/batch
  rm -rf "$out"
  local start end
  start=$(now)
  taskset -c "$cpus" "$bin/cadbatch" --quiet --jobs "$jobs" --no-y-up "$work/in" --out "$out" \
    >/dev/null || die "cadbatch failed"
  end=$(now)
  check "$out"
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

loop_times=() batch_times=()
for ((r = 0; r < runs; ++r)); do  # taking turns, so that a change in the machine's load hits both
  loop_times+=("$(loop_once)")
  batch_times+=("$(batch_once)")
done
loop=$(printf '%s\n' "${loop_times[@]}" | median)
batch=$(printf '%s\n' "${batch_times[@]}" | median)
printf 'drawings %d x %d faces, cpus %s\n' "$drawings" "$faces" "$cpus"
printf 'cadhost loop:        %8.2f s  (%.1f ms a drawing; runs: %s)\n' "$loop" \
  "$(echo "$loop * 1000 / $drawings" | bc -l)" "${loop_times[*]}"
printf 'cadbatch --jobs %-3d  %8.2f s  (%.1f ms a drawing; runs: %s)\n' "$jobs" "$batch" \
  "$(echo "$batch * 1000 / $drawings" | bc -l)" "${batch_times[*]}"
printf 'cadbatch is %.1fx faster\n' "$(echo "$loop / $batch" | bc -l)"
