#!/usr/bin/env bash
# The whole job's speed and memory: generates benchmark drawings, exports everything in them through
# cadhost and the Vantril module, runs the two lower bounds (pair scan, format-and-write) and assimp
# on the same files, and prints one line per case, then the main drawing at 1 to 16 threads and on
# 2 cores. See bench/README.md.
# Usage: bench/run.sh [--quick] [--no-assimp]
#   BENCH_BUILD (default build/bench) and BENCH_DATA (default build/bench-data) move the folders.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
use_assimp=1
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --no-assimp) use_assimp=0 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

build=${BENCH_BUILD:-build/bench}
data=${BENCH_DATA:-build/bench-data}

die() {
  echo "bench: error: $*" >&2
  exit 1
}

# --- set-up and build --------------------------------------------------------------------------
scripts/setup.sh --bench || echo "bench: warning: set-up failed; going on with what is installed" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || die "configuring $build failed"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" || die "$build is not a Release build"
cmake --build "$build" -j 8 --target cadhost vantril_module vantril_gendxf vantril_pairscan \
  vantril_formatobj vantril_peakrss >/dev/null || die "building in $build failed"
bin=$build/bin
module=$bin/Vantril_Bricscad_2.05_8.drx

if [[ -x /usr/bin/time ]] && /usr/bin/time -v -o /dev/null true 2>/dev/null; then
  timer=(/usr/bin/time -v -o)
else
  timer=("$bin/vantril_peakrss" -o)
fi
assimp_cmd=""
if [[ $use_assimp -eq 1 ]] && command -v assimp >/dev/null; then
  assimp_cmd=$(command -v assimp)
fi

# --- drawings ----------------------------------------------------------------------------------
if [[ $quick -eq 1 ]]; then
  n_main=50000 n_small=10000 n_large=250000
else
  n_main=1000000 n_small=10000 n_large=5000000
fi
mkdir -p "$data/out"

# drawing NAME FACES GENERATOR-OPTIONS...: generates $data/NAME.dxf with its counts beside it.
drawing() {
  local name=$1 faces=$2
  shift 2
  local dxf=$data/$name.dxf
  # A rebuilt generator may write other bytes or counts: its drawings are made again.
  if [[ ! -s $dxf || ! -s $dxf.counts || $bin/vantril_gendxf -nt $dxf.counts ]]; then
    echo "bench: generating $dxf" >&2
    "$bin/vantril_gendxf" --faces "$faces" "$@" "$dxf" >"$dxf.counts.new" || die "generating $dxf failed"
    mv "$dxf.counts.new" "$dxf.counts"
  fi
}
count() {  # count FILE KEY: a value of the counts line
  tr ' ' '\n' <"$1.counts" | sed -n "s/^$2=//p"
}

# --- measuring ---------------------------------------------------------------------------------
# run_once KEY LABEL COMMAND...: runs the command once and adds its wall time (microseconds) to
# samples[KEY] and its peak resident set (KiB) to the largest in peak[KEY]. A run that fails stops
# the whole benchmark (with `allow_failure` set, run_once returns 1 instead). `before_run` (if
# set) is evaluated before the run, `check_run` after it, which must succeed.
declare -A samples peak
before_run=""
check_run=""
allow_failure=""
run_once() {
  local key=$1 label=$2
  shift 2
  local start end status=0 r log=$data/out/last-run.log stats=$data/out/last-run.time
  [[ -n $before_run ]] && eval "$before_run"
  start=$(date +%s%N)
  "${timer[@]}" "$stats" "$@" >"$log" 2>&1 || status=$?
  end=$(date +%s%N)
  if [[ $status -ne 0 ]]; then
    [[ -n $allow_failure ]] && return 1
    tail -n 20 "$log" >&2
    die "$label failed with status $status: $*"
  fi
  if [[ -n $check_run ]] && ! eval "$check_run"; then
    tail -n 20 "$log" >&2
    die "$label: $check_failure"
  fi
  r=$(sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' "$stats")
  [[ -n $r ]] || die "$label: no peak memory in $stats"
  samples[$key]+="$(((end - start) / 1000)) "
  ((r > ${peak[$key]:-0})) && peak[$key]=$r
  return 0
}
median_s() {  # median_s KEY: the median of the samples in seconds
  local n
  n=$(wc -w <<<"${samples[$1]}")
  tr ' ' '\n' <<<"${samples[$1]}" | grep . | sort -n | sed -n "$(((n + 1) / 2))p" |
    awk '{ printf "%.3f", $1 / 1e6 }'
}
forget() { unset "samples[$1]" "peak[$1]"; }

# export_once KEY DXF [CADHOST-OPTIONS...]: one export of everything in the drawing through cadhost,
# answered by a script as a user answers the prompts; it counts only when cadhost said so and the
# OBJ holds the meshes, vertices and faces the drawing must give. `export_prefix` (an array, empty
# by default) goes before cadhost, e.g. (taskset -c 0,1).
export_prefix=()
export_once() {
  local key=$1 dxf=$2 obj=$data/out/export.obj scr=$data/out/export.scr
  shift 2
  printf 'Vantril\nall\n\n%s\nNo\nOK\nQUIT\n' "$obj" >"$scr"
  local meshes vertices faces
  meshes=$(count "$dxf" meshes)
  vertices=$(count "$dxf" vertices)
  faces=$(($(count "$dxf" triangles) + $(count "$dxf" quads)))
  before_run="rm -f '$obj'"
  check_run="grep -q 'Successfully exported $meshes meshes' '$data/out/last-run.log' &&
    head -n 4 '$obj' | grep -qx '# vertices: $vertices' && head -n 4 '$obj' | grep -qx '# faces: $faces'"
  check_failure="the export did not write $meshes meshes, $vertices vertices and $faces faces to $obj"
  VANTRIL_REGISTRY=$data/out/registry.ini run_once "$key" "export of $dxf" \
    "${export_prefix[@]}" "$bin/cadhost" "$@" --load "$module" "$dxf" --script "$scr"
  before_run="" check_run=""
  rm -f "$obj"
}

# --- the cases ---------------------------------------------------------------------------------
# case NAME DRAWING ASSIMP(yes/no): one line of the table.
lines=()
case_line() {
  local name=$1 dxf=$data/$2.dxf want_assimp=$3
  local faces bytes runs=3 i
  faces=$(($(count "$dxf" triangles) + $(count "$dxf" quads)))
  bytes=$(count "$dxf" bytes)
  echo "bench: $name ($dxf)" >&2
  # Runs of the small scaling drawing last tens of milliseconds, where a busy machine's noise is
  # large: their median is taken over more runs.
  ((faces * 5 <= n_main)) && runs=11
  forget scan; forget format; forget export
  # The three programs take turns, so that a change in the machine's load hits them alike.
  for ((i = 0; i < runs; i++)); do
    run_once scan "pair scan of $dxf" "$bin/vantril_pairscan" "$dxf"
    # shellcheck disable=SC2046
    run_once format "format-and-write for $dxf" "$bin/vantril_formatobj" "$data/out/floor.obj" $(cat "$dxf.counts")
    rm -f "$data/out/floor.obj"
    export_once export "$dxf"
  done
  local scan format t rss lb
  scan=$(median_s scan) format=$(median_s format) t=$(median_s export) rss=${peak[export]}
  lb=$(awk -v a="$scan" -v b="$format" 'BEGIN { printf "%.3f", a + b }')
  echo "bench:   export $t s; lower bounds: pair scan $scan s, format-and-write $format s" >&2
  local assimp_ratio="-"
  if [[ $want_assimp == yes && -n $assimp_cmd ]]; then
    # assimp's failure is its own, not ours: its column then says so.
    forget assimp
    assimp_ratio=""
    for ((i = 0; i < 3; i++)); do
      if ! allow_failure=1 run_once assimp "assimp on $dxf" "$assimp_cmd" export "$dxf" "$data/out/assimp.obj"; then
        assimp_ratio="failed"
        break
      fi
    done
    if [[ -z $assimp_ratio ]]; then
      assimp_ratio=$(awk -v a="$(median_s assimp)" -v t="$t" -v r="${peak[assimp]}" \
        'BEGIN { printf "%.1f (%.2f s, %d MB)", a / t, a, r * 1024 / 1e6 }')
    fi
    rm -f "$data/out/assimp.obj"
  fi
  lines+=("$(awk -v name="$name" -v faces="$faces" -v bytes="$bytes" -v t="$t" -v rss="$rss" \
    -v lb="$lb" -v ar="$assimp_ratio" 'BEGIN {
      printf "| %-12s | %9d | %8.1f | %7.3f | %8.1f | %8.2f | %8.2f | %7.2f | %s |", name, faces,
        bytes / 1e6, t, rss * 1024 / 1e6, rss * 1024 / bytes, faces / t / 1e6, t / lb, ar }')")
  time_of[$name]=$t
  lower_of[$name]=$lb
  ratio_lb[$name]=$(awk -v t="$t" -v lb="$lb" 'BEGIN { printf "%.3f", t / lb }')
  ratio_mem[$name]=$(awk -v rss="$rss" -v b="$bytes" 'BEGIN { printf "%.3f", rss * 1024 / b }')
  ratio_assimp[$name]=$assimp_ratio
}
declare -A time_of lower_of ratio_lb ratio_mem ratio_assimp

# threads_table DRAWING: the export of the drawing with --jobs 1, 2, 4, 8 and 16, and pinned to two
# cores (taskset -c 0,1, where the default thread count is 2), each the median of 3, taking turns
# with the two lower bounds measured again beside them.
thread_counts=(1 2 4 8 16)
thread_lines=()
threads_table() {
  local dxf=$data/$1.dxf jobs i
  echo "bench: threads ($dxf)" >&2
  forget scan; forget format; forget cores2
  for jobs in "${thread_counts[@]}"; do forget "jobs$jobs"; done
  for ((i = 0; i < 3; i++)); do
    run_once scan "pair scan of $dxf" "$bin/vantril_pairscan" "$dxf"
    # shellcheck disable=SC2046
    run_once format "format-and-write for $dxf" "$bin/vantril_formatobj" "$data/out/floor.obj" $(cat "$dxf.counts")
    rm -f "$data/out/floor.obj"
    for jobs in "${thread_counts[@]}"; do export_once "jobs$jobs" "$dxf" --jobs "$jobs"; done
    if [[ -n $two_cores ]]; then
      export_prefix=(taskset -c "$two_cores")
      export_once cores2 "$dxf"
      export_prefix=()
    fi
  done
  threads_lower=$(awk -v a="$(median_s scan)" -v b="$(median_s format)" 'BEGIN { printf "%.3f", a + b }')
  local one t
  one=$(median_s jobs1)
  for jobs in "${thread_counts[@]}"; do
    t=$(median_s "jobs$jobs")
    thread_lines+=("$(awk -v j="$jobs" -v t="$t" -v one="$one" -v lb="$threads_lower" -v rss="${peak[jobs$jobs]}" 'BEGIN {
      printf "| %7s | %7.3f | %7.2f | %8.2f | %8.1f |", j, t, t / lb, one / t, rss * 1024 / 1e6 }')")
  done
  if [[ -n $two_cores ]]; then
    cores2_time=$(median_s cores2)
    cores2_ratio=$(awk -v t="$cores2_time" -v lb="$threads_lower" 'BEGIN { printf "%.3f", t / lb }')
  fi
}
# Two cores for the pinned run: the first two this process may use; none when it has fewer.
two_cores=""
if command -v taskset >/dev/null; then
  two_cores=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -n 2 | paste -sd, -)
  [[ $two_cores == *,* ]] || two_cores=""
fi

drawing faces-$n_main "$n_main"
drawing mixed-$n_main "$n_main" --mix 1:1:1:1 --others $((n_main / 10))
drawing mixed-$n_main-binary "$n_main" --mix 1:1:1:1 --others $((n_main / 10)) --binary
drawing faces-$n_small "$n_small"
drawing faces-1 1
drawing faces-$n_large "$n_large"

case_line "3dfaces" "faces-$n_main" yes
threads_table "faces-$n_main"
case_line "mixed ascii" "mixed-$n_main" yes
case_line "mixed binary" "mixed-$n_main-binary" yes
case_line "scale small" "faces-$n_small" no
case_line "scale large" "faces-$n_large" no

# The fixed cost of a session (start, module, menu, prompts, an OBJ of one face with its fsync),
# taken off the scaling times so that what is compared is the cost of a face.
echo "bench: fixed cost ($data/faces-1.dxf)" >&2
forget fixed
for ((i = 0; i < 11; i++)); do export_once fixed "$data/faces-1.dxf"; done
fixed=$(median_s fixed)

# The structured export (OBJOUT LAYERS COLOURS: the module's export once per layer and colour,
# assembled into one OBJ with its MTL) against the plain one on the same drawing, taking turns.
# It counts only when OBJOUT said so and the OBJ's closing counts are the drawing's.
structured_once() {
  local key=$1 dxf=$2 obj=$data/out/structured.obj scr=$data/out/structured.scr
  printf 'OBJOUT LAYERS COLOURS\nall\n\n%s\nNo\nOK\nQUIT\n' "$obj" >"$scr"
  local meshes vertices faces
  meshes=$(count "$dxf" meshes)
  vertices=$(count "$dxf" vertices)
  faces=$(($(count "$dxf" triangles) + $(count "$dxf" quads)))
  before_run="rm -f '$obj' '${obj%.obj}.mtl'"
  check_run="grep -q 'exported $meshes meshes' '$data/out/last-run.log' &&
    tail -n 3 '$obj' | grep -qx '# vertices: $vertices' && tail -n 3 '$obj' | grep -qx '# faces: $faces'"
  check_failure="the structured export did not write $meshes meshes, $vertices vertices and $faces faces to $obj"
  VANTRIL_REGISTRY=$data/out/registry.ini run_once "$key" "structured export of $dxf" \
    "$bin/cadhost" --load "$module" "$dxf" --script "$scr"
  before_run="" check_run=""
  rm -f "$obj" "${obj%.obj}.mtl"
}
structured_lines=()
declare -A structured_ratio
structured_case() {  # structured_case NAME DRAWING
  local name=$1 dxf=$data/$2.dxf i
  echo "bench: structured $name ($dxf)" >&2
  forget plain; forget structured
  for ((i = 0; i < 3; i++)); do
    export_once plain "$dxf"
    structured_once structured "$dxf"
  done
  local p t
  p=$(median_s plain) t=$(median_s structured)
  structured_ratio[$name]=$(awk -v p="$p" -v t="$t" 'BEGIN { printf "%.2f", t / p }')
  structured_lines+=("$(awk -v n="$name" -v p="$p" -v t="$t" -v pr="${peak[plain]}" -v sr="${peak[structured]}" 'BEGIN {
    printf "| %-26s | %7.3f | %10.3f | %5.2f | %8.1f | %13.1f |", n, p, t, t / p, pr * 1024 / 1e6, sr * 1024 / 1e6 }')")
}
drawing faces-$n_main-layers "$n_main" --layers 8 --colours 4
drawing faces-$n_main-10k-layers "$n_main" --layers 10000
structured_case "8 layers, 4 colours" "faces-$n_main-layers"
structured_case "10,000 layers" "faces-$n_main-10k-layers"

# --- the table and the targets -----------------------------------------------------------------
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m), load average $(cut -d' ' -f1-3 /proc/loadavg); median time of 3 runs (11 for the small scaling drawing), largest peak RSS"
echo "| case         |     faces |  file MB |  time s |  peak MB | RSS/file | Mfaces/s | x lower | assimp: x slower (time, peak) |"
echo "|--------------|-----------|----------|---------|----------|----------|----------|---------|-------------------------------|"
printf '%s\n' "${lines[@]}"
echo "fixed cost of a session (exporting a drawing of one face): $fixed s"
echo
echo "threads (cadhost --jobs N) on faces-$n_main.dxf, median of 3; the lower bounds measured beside them: $threads_lower s"
echo "| threads |  time s | x lower | speed-up |  peak MB |"
echo "|---------|---------|---------|----------|----------|"
printf '%s\n' "${thread_lines[@]}"
if [[ -n $two_cores ]]; then
  echo "pinned to cores $two_cores (taskset, default thread count): $cores2_time s, ${cores2_ratio}x the lower bounds"
fi
echo
verdict() {  # verdict TEXT CONDITION(awk)
  if awk "BEGIN { exit !($2) }"; then echo "  met:    $1"; else echo "  missed: $1"; fi
}
memory_verdict() {  # the --quick drawings are smaller than the process's fixed memory
  if [[ $quick -eq 1 ]]; then echo "  n/a:    $1 (does not apply to --quick: its drawings are smaller than the process's fixed memory)"; else verdict "$@"; fi
}
echo "structured export (OBJOUT LAYERS COLOURS) against the plain one (Vantril), same drawing, median of 3"
echo "| drawing ($n_main faces)     | plain s | structured s | ratio |  plain MB | structured MB |"
echo "|----------------------------|---------|--------------|-------|-----------|---------------|"
printf '%s\n' "${structured_lines[@]}"
echo
echo "targets:"
cores=$(nproc)
# Eight cores or more (taskset -c 0-7 stands for an eight-core machine).
if ((cores >= 8)); then
  verdict "3dfaces on $cores cores within 0.5x the single-thread lower bounds (${ratio_lb[3dfaces]}x)" "${ratio_lb[3dfaces]} <= 0.5"
else
  echo "  n/a:    3dfaces on 8 cores or more within 0.5x the lower bounds (this process has $cores cores; ${ratio_lb[3dfaces]}x)"
fi
if [[ ${ratio_assimp[3dfaces]} =~ ^[0-9.]+ ]]; then
  verdict "3dfaces at least 20x faster than assimp (${BASH_REMATCH[0]}x)" "${BASH_REMATCH[0]} >= 20"
fi
if [[ -n $two_cores ]]; then
  verdict "3dfaces on 2 cores within 1.5x the lower bounds (${cores2_ratio}x)" "$cores2_ratio <= 1.5"
else
  echo "  n/a:    3dfaces on 2 cores within 1.5x the lower bounds (needs taskset and 2 cores)"
fi
verdict "structured export of 8 layers in 4 colours at most 1.3x the plain one (${structured_ratio["8 layers, 4 colours"]}x)" "${structured_ratio["8 layers, 4 colours"]} <= 1.3"
verdict "structured export of 10,000 layers at most 3x the plain one (${structured_ratio["10,000 layers"]}x)" "${structured_ratio["10,000 layers"]} <= 3"
memory_verdict "3dfaces peak memory at most the file size (${ratio_mem[3dfaces]})" "${ratio_mem[3dfaces]} <= 1"
for c in "mixed ascii" "mixed binary"; do
  verdict "$c within 2.5x the lower bounds (${ratio_lb[$c]}x)" "${ratio_lb[$c]} <= 2.5"
  memory_verdict "$c peak memory at most the file size (${ratio_mem[$c]})" "${ratio_mem[$c]} <= 1"
done
# Time per face at each size, net of the fixed cost, against the one at the main size.
net() { awk -v t="$1" -v f="$fixed" -v n="$2" 'BEGIN { printf "%.6g", (t - f) / n }'; }
small=$(net "${time_of["scale small"]}" "$n_small")
main=$(net "${time_of[3dfaces]}" "$n_main")
large=$(net "${time_of["scale large"]}" "$n_large")
# The large drawing is the linear-scaling target; the small one shows the cost of a face where the
# threads have little to share (its runs are mostly the start of the work).
per_face() {  # per_face FACES TIME-PER-FACE: one verdict against the main size
  local d
  d=$(awk -v a="$2" -v b="$main" 'BEGIN { printf "%+.0f%%", (a - b) / b * 100 }')
  verdict "time per face at $1 faces within +-25% of that at $n_main, net of the fixed ${fixed} s of a session ($d; $(awk -v a="$2" -v b="$main" 'BEGIN { printf "%.0f ns against %.0f ns", a * 1e9, b * 1e9 }'))" \
    "$(awk -v a="$2" -v b="$main" 'BEGIN { d = (a - b) / b; print (d <= 0.25 && d >= -0.25) }')"
}
per_face "$n_large" "$large"
per_face "$n_small" "$small"
# A small drawing's face may cost more than a large one's (the threads have less to share), but
# no more than twice as much.
verdict "time per face at $n_small faces at most 2x that at $n_main, net of the fixed cost ($(awk -v a="$small" -v b="$main" 'BEGIN { printf "%.2fx", a / b }'))" \
  "$(awk -v a="$small" -v b="$main" 'BEGIN { print (a <= 2 * b) }')"
