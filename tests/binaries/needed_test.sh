#!/usr/bin/env bash
# The layers hold at link time: the host runtime and the text and file libraries under it need no
# UI-framework library, directly or through another, and the mesh subset's tests load nothing of
# the project but the mesh subset; cadbatch runs host processes and loads nothing of a host or
# module itself.
# Usage: needed_test.sh BUILD_DIR
set -euo pipefail
bin=$1/bin

bad=0
# binary : shared objects it must not load
rules=(
  "libcadhost_runtime.so:libvantril_mfc.so libTVOGUI80U.so"
  "libvantril_text.so:libvantril_mfc.so libTVOGUI80U.so"
  "libvantril_files.so:libvantril_mfc.so libTVOGUI80U.so"
  "nurbs_array_test:libvantril_threads.so libcadhost_runtime.so libvantril_mfc.so libvantril_text.so"
  "cadbatch:libcadhost_runtime.so libMoskLib80U.so libvantril_threads.so"
)
for rule in "${rules[@]}"; do
  library=${rule%%:*}
  [[ -f $bin/$library ]] || { echo "needed_test: $library not found in $bin" >&2; bad=1; continue; }
  loaded=$(LD_LIBRARY_PATH=$bin ldd "$bin/$library" | awk '{print $1}')
  for forbidden in ${rule#*:}; do
    if grep -qx "$forbidden" <<<"$loaded"; then
      echo "needed_test: $library loads $forbidden" >&2
      bad=1
    fi
  done
done
[[ $bad == 0 ]] || exit 1
echo "needed_test: ${#rules[@]} binaries load nothing of the layers above them"
