#!/usr/bin/env bash
# Sets up, builds and runs the main job on the sample drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
echo "run-sample: the export is not built yet"
