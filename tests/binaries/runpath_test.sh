#!/usr/bin/env bash
# Every program and shared object the build made must find its libraries through its own location
# or absolute folders only: an empty run-path entry means the current folder, and a relative one is
# taken from the current folder too, so a library of that name in the folder a user works in would
# be loaded instead of ours.
# Usage: runpath_test.sh BUILD_DIR
set -euo pipefail
build=$1

checked=0
bad=0
declare -A seen
while IFS= read -r -d '' file; do
  # Only linked programs and shared objects carry a run path (object files are ELF too).
  type=$(readelf -h "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') || continue
  [[ $type == EXEC || $type == DYN ]] || continue
  checked=$((checked + 1))
  seen[$(basename "$file")]=1
  while IFS= read -r runpath; do
    # read drops one trailing ':', so one more keeps a trailing empty entry (and "" gives one).
    IFS=: read -r -a entries <<<"$runpath:"
    for entry in "${entries[@]}"; do
      if [[ -z $entry ]]; then
        echo "runpath_test: $file: run path '$runpath' has an empty entry (the current folder)" >&2
        bad=1
      elif [[ $entry != /* && $entry != '$ORIGIN'* && $entry != '${ORIGIN}'* ]]; then
        echo "runpath_test: $file: run path '$runpath' has the relative entry '$entry'" >&2
        bad=1
      fi
    done
  done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$build" -path "$build/CMakeFiles" -prune -o -type f \
           \( -perm -u+x -o -name '*.so' -o -name '*.so.*' -o -name '*.drx' \) -print0)

# The binaries a user runs must have been among those checked.
for name in cadhost libvantril_mfc.so libcadhost_runtime.so libMoskLib80U.so libTVOGUI80U.so \
            Vantril_Bricscad_2.05_8.drx; do
  [[ -n ${seen[$name]:-} ]] || { echo "runpath_test: $name not found in $build" >&2; bad=1; }
done
[[ $bad == 0 ]] || exit 1
echo "runpath_test: $checked binaries, no empty or relative run-path entry"
