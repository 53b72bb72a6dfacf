#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${1:-build/release}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRIL_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
# Every test has a time limit of its own (CMakeLists.txt); this one holds for any that has none.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
