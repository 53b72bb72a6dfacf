#!/usr/bin/env bash
# How long headless Chromium takes to open the batch's page of 10,000 drawings from the disk, to
# its first screenshot, against a page of 10 (the browser's own start): the target is under 2 s.
# Usage: bench/page/run.sh [build-dir] [drawings]   (default build/release, 10000; 5 runs each)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
count=${2:-10000}
browser=$(command -v chromium || command -v chromium-browser) ||
  { echo "bench/page: chromium is missing (scripts/setup.sh installs it)" >&2; exit 1; }
cmake --build "$build" --target page_bench_make cadhost >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/vantril_page_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/cadhost" samples/sample.dxf --script /dev/stdin >/dev/null <<SCRIPT
-VIEW seiso
PNGOUT $work/picture.png 320 240
SCRIPT
"$build/bin/page_bench_make" "$work/big" "$count" "$work/picture.png"
"$build/bin/page_bench_make" "$work/small" 10 "$work/picture.png"
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --window-size=1280,900 --hide-scrollbars)
[[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
seconds() {  # the median of 5 opens of the page $1
  local page=$1 times=()
  for run in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$browser" "${flags[@]}" --user-data-dir="$work/profile-$run" --screenshot="$work/shot.png" \
      "file://$page" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
    rm -rf "$work/profile-$run"
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
big=$(seconds "$work/big/report.html")
small=$(seconds "$work/small/report.html")
size=$(stat -c %s "$work/big/report.html")
echo "page of $count drawings ($((size / 1024)) KiB): opened and drawn in $big s (median of 5); of 10: $small s"
echo "the page's own cost: $(echo "$big - $small" | bc) s (target: under 2 s)"
