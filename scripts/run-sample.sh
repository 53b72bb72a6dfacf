#!/usr/bin/env bash
# The main job: sets up, builds (Release) what the README shows (cadhost, cadhost-gui, cadbatch and
# the module), loads the Vantril module into cadhost, opens the sample drawing, exports its meshes
# with a script and shows where the OBJ went. The set-up's and the build's output go to a log file;
# a failure shows its last lines.
# Usage: scripts/run-sample.sh [build-dir]   (default build/release; output in out/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mkdir -p "$build"
log="$build/run-sample-build.log"
started=$SECONDS
echo "run-sample: setting up and building cadhost, cadhost-gui, cadbatch and the module in $build (output in $log)"
if ! { scripts/setup.sh &&
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j "$(nproc)" --target cadhost cadhost-gui cadbatch cadbatch-worker \
    vantril_module vantril_help; } >"$log" 2>&1; then
  tail -n 25 "$log" >&2
  echo "run-sample: the build failed (its last lines above; all of it in $log)" >&2
  exit 1
fi
echo "run-sample: built in $((SECONDS - started)) s: $build/bin/cadhost, cadhost-gui, cadbatch and Vantril_Bricscad_2.05_8.drx"
echo

mkdir -p out
# The script names out/sample.obj; remove an earlier result so no replace question comes up.
rm -f out/sample.obj
# Keep the sample's "Y Up" setting apart from the user's own.
export VANTRIL_REGISTRY="$PWD/out/registry.ini"
"$build/bin/cadhost" --load "$build/bin/Vantril_Bricscad_2.05_8.drx" samples/sample.dxf \
  --script samples/export-sample.scr

if [[ ! -s out/sample.obj ]]; then
  echo "run-sample: no OBJ was written" >&2
  exit 1
fi
echo
echo "run-sample: wrote $PWD/out/sample.obj ($(grep -c '^o ' out/sample.obj) objects, $(grep -c '^v ' out/sample.obj) vertices, $(grep -c '^f ' out/sample.obj) faces); its first lines:"
head -n 12 out/sample.obj
