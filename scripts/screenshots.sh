#!/usr/bin/env bash
# Pictures of cadhost-gui for the README and the help: the real window under Xvfb, driven through
# an export by tests/gui/real_window_test.sh, taken with ImageMagick's import. Builds first.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default build/release; pictures in docs/images)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target cadhost-gui cadhost vantril_module >/dev/null
mkdir -p docs/images
# The sample in a folder of a person's look, so that the pictures show no temporary path.
drawings=/tmp/drawings
rm -rf "$drawings"
mkdir -p "$drawings"
trap 'rm -rf "$drawings"' EXIT
cp samples/sample.dxf "$drawings/"
tests/gui/real_window_test.sh "$build/bin/cadhost-gui" "$build/bin/cadhost" \
  "$build/bin/Vantril_Bricscad_2.05_8.drx" "$drawings/sample.dxf" "$PWD/docs/images"
echo "screenshots: docs/images/cadhost-gui-{menu,options,main}.png"
