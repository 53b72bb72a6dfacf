#!/usr/bin/env bash
# The folders depend one way: a folder's sources include nothing from the folders above it. Each
# rule names a folder and the folders it must not include from.
# Usage: includes_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

rules=(
  "convert:export module"
  "export:module"
  "cadhost/dwg:cadhost/dxf cadhost/runtime cadhost/product cadhost/view cadhost/shell host platform"
  "cadhost/dxf:cadhost/runtime cadhost/product cadhost/view cadhost/shell host platform/mfc platform/tvogui"
  "cadhost/runtime:cadhost/product cadhost/view cadhost/shell platform/mfc platform/tvogui platform/mosk"
  "cadhost/product:cadhost/dxf cadhost/view cadhost/viewwidget cadhost/shell cadhost/gui cadhost/batch platform"
  "cadhost:convert export module"
  "cadhost/view:cadhost/viewwidget cadhost/shell cadhost/gui platform/mfc platform/tvogui platform/mosk"
  "cadhost/viewwidget:cadhost/shell cadhost/gui cadhost/batch"
  "cadhost/shell:cadhost/viewwidget cadhost/gui cadhost/batch"
  "cadhost/gui:cadhost/batch"
  "cadhost/options:cadhost/dxf cadhost/runtime cadhost/view cadhost/viewwidget cadhost/shell cadhost/gui cadhost/batch host platform"
  "platform/text:platform/mfc platform/tvogui platform/mosk platform/files"
  "platform/files:platform/mfc platform/tvogui platform/mosk"
  "nurbs:cadhost convert export host module platform testsupport tests"
)

bad=0
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  for above in ${rule#*:}; do
    if found=$(grep -rn --include='*.h' --include='*.cpp' -E "^#include \"$above/" "$folder"); then
      echo "includes_test: $folder includes from $above:" >&2
      echo "$found" >&2
      bad=1
    fi
  done
done
[[ $bad == 0 ]] || exit 1
echo "includes_test: ${#rules[@]} folders include nothing from above"
