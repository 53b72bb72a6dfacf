#!/usr/bin/env bash
# The mesh subset configures, builds and passes its tests as a project of its own, with nothing
# else of Vantril in the build.
# Usage: build_alone_test.sh NURBS_SOURCE_DIR BUILD_DIR CXX_COMPILER GENERATOR
set -euo pipefail
source=$1
build=$2
compiler=$3
generator=$4
cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j 4 >/dev/null
# Its libraries are the subset's two and nothing else of the project's.
libraries=$(find "$build" -path "$build/CMakeFiles" -prune -o \( -name '*.a' -o -name '*.so' \) -printf '%f\n' |
            sort | tr '\n' ' ')
if [[ $libraries != "libvantril_nurbs.a libvantril_nurbs_hooks.so " ]]; then
  echo "build_alone_test: the subset's own build made: $libraries" >&2
  exit 1
fi
ctest --test-dir "$build" -j 4 --output-on-failure | tail -n 3
