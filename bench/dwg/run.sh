#!/usr/bin/env bash
# The DWG open against its DXF twin's: for each DWG with a twin (NAME.twin.dxf or .twin.dxf.gz),
# cadhost opens the DWG and the twin and quits, taking turns, median of RUNS; then the DWG reader's
# own process alone, its peak resident memory (GNU time). Prints the difference against the target
# (the DWG's open at most the twin's plus 0.6 s) and the peak against 250 MB for a 2 MB DWG.
# Usage: bench/dwg/run.sh [BUILD_DIR] [DRAWING.dwg...]  (default: build/release, tests/dwg/samples)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
shift || true
runs=${RUNS:-5}
bin=$(cd "$build/bin" && pwd)
[[ -x /usr/bin/time ]] || { echo "bench/dwg: needs GNU time (scripts/setup.sh --bench)" >&2; exit 1; }
drawings=("$@")
[[ ${#drawings[@]} -gt 0 ]] || drawings=(tests/dwg/samples/*.dwg)
work=$(mktemp -d "${TMPDIR:-/tmp}/vantril_bench_dwg.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work XDG_STATE_HOME=$work
printf 'QUIT\n' > "$work/quit.scr"

# Seconds of one open, wall clock; aborts when the drawing does not open.
open_seconds() {
  local start end out
  start=$(date +%s.%N)
  out=$("$bin/cadhost" --no-startup --script "$work/quit.scr" "$1" 2>&1) ||
    { echo "bench/dwg: $1 did not open: $out" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-42s %8s %8s %8s %8s %10s\n' drawing "DWG MB" "DWG s" "twin s" "extra s" "reader MB"
for dwg in "${drawings[@]}"; do
  stem=${dwg%.dwg}
  twin=""
  if [[ -f $stem.twin.dxf ]]; then twin=$stem.twin.dxf
  elif [[ -f $stem.twin.dxf.gz ]]; then twin=$work/twin.dxf; gzip -dc "$stem.twin.dxf.gz" > "$twin"; fi
  [[ -n $twin ]] || continue
  : > "$work/dwg.times"; : > "$work/twin.times"
  for ((i = 0; i < runs; i++)); do
    open_seconds "$dwg" >> "$work/dwg.times"
    open_seconds "$twin" >> "$work/twin.times"
  done
  d=$(median < "$work/dwg.times"); t=$(median < "$work/twin.times")
  peak_kib=$(/usr/bin/time -f %M node --liftoff-only "$bin/cadhost-dwg/dwg_reader.mjs" "$dwg" \
    3>/dev/null 2>&1 >/dev/null | tail -1)
  size=$(stat -c %s "$dwg")
  printf '%-42s %8.2f %8.3f %8.3f %8.3f %10.0f\n' "$(basename "$dwg")" "$(echo "$size / 1048576" | bc -l)" \
    "$d" "$t" "$(echo "$d - $t" | bc -l)" "$(echo "$peak_kib / 1024" | bc -l)"
done
echo "target: extra s at most 0.6; reader MB at most 250 for a 2 MB DWG"
