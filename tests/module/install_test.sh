#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed shell with the installed module
# from another directory: the tree must work on its own, with no path into the build.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantril-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

module="$prefix/lib/vantril/Vantril_Bricscad_2.05_8.drx"
for file in "$prefix/bin/cadhost" "$module" "$prefix/lib/vantril/Vantril.mnu" \
            "$prefix/share/vantril/samples/sample.dxf" "$prefix/share/cadhost/startup.scr" \
            "$prefix/share/man/man1/cadhost.1" "$prefix/share/man/man1/cadbatch.1" \
            "$prefix/share/bash-completion/completions/cadhost" \
            "$prefix/share/bash-completion/completions/cadbatch"; do
  [[ -f $file ]] || { echo "install_test: $file was not installed" >&2; exit 1; }
done
for file in "$prefix"/bin/* "$prefix"/lib/vantril/*.so "$module"; do
  runpath=$(readelf -d "$file" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  if [[ $runpath == *"$build"* || $runpath == *::* || $runpath == :* || $runpath == *: ]]; then
    echo "install_test: $file has run path '$runpath'" >&2
    exit 1
  fi
done

work="$prefix/work"
mkdir -p "$work"
cd "$work"
printf 'Vantril\nall\n\nsample.obj\n\n\nQUIT\n' > export.scr
output=$(env -u LD_LIBRARY_PATH VANTRIL_REGISTRY="$work/registry.ini" \
  XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  "$prefix/bin/cadhost" --load "$module" "$prefix/share/vantril/samples/sample.dxf" --script export.scr 2>&1) || {
  echo "$output"; echo "install_test: cadhost failed" >&2; exit 1; }
for expected in "loaded menu group 'Vantril'" "Successfully exported"; do
  grep -qF "$expected" <<<"$output" || { echo "$output"; echo "install_test: no '$expected'" >&2; exit 1; }
done
grep -q '^f ' sample.obj || { echo "install_test: sample.obj holds no faces" >&2; exit 1; }
# The installed start-up script loads the module where this install put it.
grep -qxF "LOAD $module" "$prefix/share/cadhost/startup.scr" || {
  cat "$prefix/share/cadhost/startup.scr"; echo "install_test: startup.scr names another module path" >&2; exit 1; }
mkdir -p "$work/config/cadhost"
cp "$prefix/share/cadhost/startup.scr" "$work/config/cadhost/startup.scr"
output=$(env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  "$prefix/bin/cadhost" --script /dev/stdin <<<"VantrilAbout" 2>&1) || {
  echo "$output"; echo "install_test: the start-up script did not load the module" >&2; exit 1; }
grep -qF "Vantril for Bricscad" <<<"$output" || { echo "$output"; echo "install_test: no About" >&2; exit 1; }
# A first start (no start-up script of the person's): the installed one loads the module, unless
# --no-startup.
output=$(env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work/fresh-config" XDG_STATE_HOME="$work/state" \
  "$prefix/bin/cadhost" --script /dev/stdin <<<"VantrilAbout" 2>&1) || {
  echo "$output"; echo "install_test: the installed start-up script did not load the module" >&2; exit 1; }
grep -qF "Vantril for Bricscad" <<<"$output" || { echo "$output"; echo "install_test: no About at a first start" >&2; exit 1; }
if env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work/fresh-config" XDG_STATE_HOME="$work/state" \
  "$prefix/bin/cadhost" --no-startup --script /dev/stdin <<<"VantrilAbout" >/dev/null 2>&1; then
  echo "install_test: --no-startup ran the installed start-up script" >&2; exit 1
fi

# The window, where it was built: the program, its desktop entry for DWG and DXF files and its icon, and
# the installed program exporting the sample from a script (on Qt's offscreen platform).
if [[ -x "$build/bin/cadhost-gui" ]]; then
  desktop="$prefix/share/applications/cadhost-gui.desktop"
  for file in "$prefix/bin/cadhost-gui" "$desktop" \
              "$prefix/share/icons/hicolor/scalable/apps/cadhost-gui.svg" \
              "$prefix/share/icons/hicolor/128x128/apps/cadhost-gui.png"; do
    [[ -f $file ]] || { echo "install_test: $file was not installed" >&2; exit 1; }
  done
  grep -qx 'MimeType=image/vnd.dwg;image/vnd.dxf;' "$desktop" || { echo "install_test: $desktop opens no DWG and DXF" >&2; exit 1; }
  grep -qx 'Exec=cadhost-gui %F' "$desktop" || { echo "install_test: $desktop runs no cadhost-gui" >&2; exit 1; }
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || { echo "install_test: $desktop is not valid" >&2; exit 1; }
  fi
  rm -f sample.obj
  printf 'Vantril\nall\n\nsample.obj\n\n\nQUIT\n' > export.scr
  output=$(env -u LD_LIBRARY_PATH -u DISPLAY QT_QPA_PLATFORM=offscreen VANTRIL_REGISTRY="$work/registry.ini" \
    XDG_CONFIG_HOME="$work/gui-config" XDG_STATE_HOME="$work/state" \
    "$prefix/bin/cadhost-gui" --no-startup --load "$module" --script export.scr \
    "$prefix/share/vantril/samples/sample.dxf" 2>&1) || {
    echo "$output"; echo "install_test: cadhost-gui failed" >&2; exit 1; }
  grep -q '^f ' sample.obj || { echo "$output"; echo "install_test: cadhost-gui wrote no faces" >&2; exit 1; }
  # Its first start, as the launcher starts it: the module's menu from the installed start-up
  # script, and nothing said on the console.
  # (Qt's offscreen platform has no OpenGL, which the window notes, and says it cannot size
  # windows to their hints; a desktop does neither.)
  printf 'QUIT\n' > quit.scr
  output=$(env -u LD_LIBRARY_PATH -u DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen \
    XDG_CONFIG_HOME="$work/first-config" XDG_STATE_HOME="$work/state" \
    "$prefix/bin/cadhost-gui" --log "$work/first.log" --script quit.scr 2>&1) || {
    echo "$output"; echo "install_test: cadhost-gui's first start failed" >&2; exit 1; }
  grep -qF "loaded menu group 'Vantril'" "$work/first.log" || {
    cat "$work/first.log"; echo "install_test: no module menu at cadhost-gui's first start" >&2; exit 1; }
  output=$(grep -v -e "note: no OpenGL on this display" -e "does not support propagateSizeHints" \
    <<<"$output" || true)
  [[ -z $output ]] || { echo "$output"; echo "install_test: cadhost-gui said something at a first start" >&2; exit 1; }
fi
echo "install_test: the installed tree exports the sample"
