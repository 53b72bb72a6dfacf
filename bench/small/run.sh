#!/usr/bin/env bash
# The cost of a face in a small drawing against a large one: cadhost exports 1 face (the fixed cost
# of a session), 10,000 faces and 1,000,000 faces (SMALL, LARGE), the whole process each time, on
# the processors CPUS (default 0-7, eight cores), taking turns; the median of RUNS runs (default 21;
# the large drawing a third as many, at least 3). Prints each time, the time per face net of the
# fixed cost at both sizes, and whether the small drawing's is at most twice the large one's.
# Every run must export every face: an OBJ without the expected counts stops the script, so no
# figure is printed for a run that failed.
#
#   bench/small/run.sh [BUILD_DIR]      (default build/release, built here when missing; a folder
#                                       holding only bin/ is run as it is)
#   RUNS=5 bench/small/run.sh           a quick smoke run
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
small=${SMALL:-10000}
large=${LARGE:-1000000}
cpus=${CPUS:-0-7}
runs=${RUNS:-21}
die() { echo "bench/small: $*" >&2; exit 1; }
command -v taskset >/dev/null || die "taskset (util-linux) is needed"

# The script itself runs pinned, so that each run's process inherits the processors without a
# taskset of its own in the time.
if [[ -z ${BENCH_SMALL_PINNED:-} ]]; then
  BENCH_SMALL_PINNED=1 exec taskset -c "$cpus" "$0" "$@"
fi

# A folder with bin/ but no build tree (a copy of an older build, to compare) is taken as it is.
if [[ ! -x $build/bin/cadhost ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [[ -f $build/CMakeCache.txt ]]; then
  cmake --build "$build" -j 8 --target cadhost vantril_module vantril_gendxf >/dev/null
fi
bin=$(cd "$build/bin" && pwd)
module=$bin/Vantril_Bricscad_2.05_8.drx

work=$(mktemp -d "${TMPDIR:-/tmp}/vantril-small-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A settings file, start-up script and command history of the run's own, written once (the first
# run records the module's commands) and then only read, as in a person's daily use.
export VANTRIL_REGISTRY=$work/registry.ini XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

for n in 1 "$small" "$large"; do
  "$bin/vantril_gendxf" --faces "$n" "$work/faces-$n.dxf" >"$work/faces-$n.counts"
done
printf 'Vantril\nall\n\n%s\nNo\nOK\nQUIT\n' "$work/out.obj" >"$work/export.scr"

count() { tr ' ' '\n' <"$work/faces-$1.counts" | sed -n "s/^$2=//p"; }

declare -A times
once() {  # once FACES: one export, its wall time appended to times[FACES]
  local n=$1 start end faces
  rm -f "$work/out.obj"
  start=$EPOCHREALTIME
  "$bin/cadhost" --load "$module" "$work/faces-$n.dxf" --script "$work/export.scr" \
    >"$work/run.log" 2>&1 || die "the export of $n faces failed: $(tail -n 3 "$work/run.log")"
  end=$EPOCHREALTIME
  faces=$(($(count "$n" triangles) + $(count "$n" quads)))
  head -n 4 "$work/out.obj" | grep -qx "# faces: $faces" ||
    die "the export of $n faces did not write $faces faces"
  times[$n]+="$(echo "$end - $start" | bc) "
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

once 1  # the first run writes the history of the module's commands; not counted
times[1]=""
large_runs=$(((runs + 2) / 3))
((large_runs >= 3)) || large_runs=3
for ((r = 0; r < runs; ++r)); do  # taking turns, so that a change in the machine's load hits all
  once 1
  once "$small"
  ((r < large_runs)) && once "$large"
done

fixed=$(echo "${times[1]}" | median)
t_small=$(echo "${times[$small]}" | median)
t_large=$(echo "${times[$large]}" | median)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), processors $cpus, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v f="$fixed" -v s="$t_small" -v l="$t_large" -v ns="$small" -v nl="$large" -v runs="$runs" \
  -v lruns="$large_runs" 'BEGIN {
    a = (s - f) / ns; b = (l - f) / nl
    printf "1 face (fixed cost):  %7.2f ms (median of %d)\n", f * 1e3, runs
    printf "%d faces:         %7.2f ms (median of %d), %4.0f ns a face net of the fixed cost\n", ns, s * 1e3, runs, a * 1e9
    printf "%d faces:     %7.2f ms (median of %d), %4.0f ns a face net of the fixed cost\n", nl, l * 1e3, lruns, b * 1e9
    printf "%s: %d faces at most 2x the cost of a face at %d (%.2fx, %+.0f%%)\n",
      (a <= 2 * b ? "met" : "missed"), ns, nl, a / b, (a - b) / b * 100 }'
