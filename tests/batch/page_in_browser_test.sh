#!/usr/bin/env bash
# The batch's page in a real browser: a small batch with --png and --html, the page opened from
# the disk in headless Chromium with no network, and its screenshot checked for the drawings'
# pictures (the colour of their background, in the place of each picture). Exit 77 (skipped)
# when Chromium is missing; scripts/setup.sh installs it.
# Usage: page_in_browser_test.sh CADBATCH SAMPLE_DRAWING
set -euo pipefail
cadbatch=$1
sample=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z "$browser" ]]; then
  echo "page_in_browser_test: chromium is missing (scripts/setup.sh installs it)" >&2
  exit 77
fi
command -v convert >/dev/null || { echo "page_in_browser_test: ImageMagick is missing" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantril_page.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plans/a"
cp "$sample" "$work/plans/a/house.dxf"
cp "$sample" "$work/plans/site.dxf"
head -c 3000 "$sample" > "$work/plans/broken.dxf"
cd "$work"
status=0
VANTRIL_REGISTRY="$work/registry.ini" "$cadbatch" plans --out objs --png --html report.html \
  --quiet > batch.log 2>&1 || status=$?
[[ $status -eq 1 ]] || { cat batch.log; echo "cadbatch ended with $status, not 1 (one failed)"; exit 1; }

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile"
  --window-size=1280,900 --hide-scrollbars)
[[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
timeout 90 "$browser" "${flags[@]}" --screenshot="$work/shot.png" "file://$work/report.html" \
  > browser.log 2>&1 || { cat browser.log; echo "chromium failed"; exit 1; }
[[ -s shot.png ]] || { echo "no screenshot"; exit 1; }

# The pictures' background colour, from one of them, must fill most of two picture places.
colour=$(convert objs/site.png -format '%[pixel:p{0,0}]' info:)
pixels=$(convert shot.png -fill black +opaque "$colour" -fill white -opaque "$colour" \
  -format '%[fx:round(mean*w*h)]' info:)
# Each picture is shown 160 x 120 (19,200 pixels), drawn lines and faces taking some of it.
if (( pixels < 2 * 12000 )); then
  echo "the screenshot shows $pixels pixels of the pictures' background $colour: fewer than two pictures"
  cp shot.png "${TMPDIR:-/tmp}/page_in_browser_failed.png" 2>/dev/null || true
  exit 1
fi
echo "page_in_browser_test: $pixels pixels of the pictures' background in the screenshot"
