#!/usr/bin/env bash
# Makes the Debian packages with cpack, unpacks them into a temporary root and runs the programs
# from there: no path of the build or source tree inside, dependencies computed by shlibdeps
# (and no Qt in the package a server gets), the version of the package on every program, a
# one-drawing batch export, a valid desktop entry and AppStream metadata.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR   (exit 77: the tools are missing)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf; do
  command -v "$tool" >/dev/null || { echo "deb_test: $tool not found (scripts/setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vantril-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; fail "cpack failed"; }
main=$(ls "$work"/out/vantril_*.deb 2>/dev/null) || fail "no vantril package"
version=$(dpkg-deb -f "$main" Version)
depends=$(dpkg-deb -f "$main" Depends)
[[ $depends == *"libc6 ("* && $depends == *libstdc++6* ]] || fail "vantril's dependencies were not computed: '$depends'"
[[ $depends != *qt6* ]] || fail "vantril depends on Qt: '$depends'"
root="$work/root"
dpkg-deb -x "$main" "$root"
# The DWG reader: its own package, on Node.js, made where its npm package is installed; the rest
# runs without it.
[[ $depends != *nodejs* ]] || fail "vantril depends on Node.js: '$depends'"
dwg=""
if [[ -d $source/cadhost/dwg/node_modules/@mlightcad/libredwg-web ]]; then
  dwg=$(ls "$work"/out/vantril-dwg_*.deb 2>/dev/null) || fail "no vantril-dwg package"
  dwg_depends=$(dpkg-deb -f "$dwg" Depends)
  [[ $dwg_depends == *"vantril (= $version)"* && $dwg_depends == *nodejs* ]] ||
    fail "vantril-dwg's dependencies: '$dwg_depends'"
  dpkg-deb -x "$dwg" "$root"
fi
gui=""
if [[ -x "$build/bin/cadhost-gui" ]]; then
  gui=$(ls "$work"/out/vantril-gui_*.deb 2>/dev/null) || fail "no vantril-gui package"
  gui_depends=$(dpkg-deb -f "$gui" Depends)
  [[ $gui_depends == *"vantril (= $version)"* && $gui_depends == *libqt6widgets6* ]] ||
    fail "vantril-gui's dependencies: '$gui_depends'"
  dpkg-deb -x "$gui" "$root"
fi

# Nothing inside names the build or the source tree: not the run paths, nor a compiled-in path.
if found=$(grep -rlF -e "$build" -e "$source" "$root"); then
  fail "files name the build or source tree: $found"
fi
while IFS= read -r -d '' file; do
  if [[ $(od -An -N4 -tx1 "$file" | tr -d ' ') == 7f454c46 ]]; then
    runpath=$(readelf -d "$file" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    IFS=: read -ra entries <<<"$runpath"
    for entry in "${entries[@]}"; do
      [[ $entry == '$ORIGIN'* ]] || fail "$file has run path '$runpath'"
    done
    if missing=$(ldd "$file" 2>&1 | grep "not found"); then fail "$file: $missing"; fi
  fi
done < <(find "$root" -type f -print0)

grep -qxF "LOAD /usr/lib/vantril/Vantril_Bricscad_2.05_8.drx" "$root/usr/share/cadhost/startup.scr" ||
  fail "the installed start-up script loads another module path"

# Run from the unpacked root with a clean environment, as on a machine that has only the
# dependencies.
home="$work/home"
mkdir -p "$home" "$work/tmp"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" VANTRIL_REGISTRY="$home/registry.ini" "$@"
}
bin="$root/usr/bin"
[[ $(run "$bin/cadhost" --version) == "cadhost $version (host API 2.5)" ]] ||
  fail "cadhost --version is '$(run "$bin/cadhost" --version)', the package $version"
[[ $(run "$bin/cadbatch" --version) == "cadbatch $version" ]] || fail "cadbatch --version"
help=$(run "$bin/cadbatch" --help) || fail "cadbatch --help failed"
[[ $help == "Usage: cadbatch "* ]] || fail "cadbatch --help: $help"
output=$(run "$bin/cadbatch" "$root/usr/share/vantril/samples/sample.dxf" --out "$work/objs" --jobs 1 2>&1) ||
  { echo "$output"; fail "the batch export failed"; }
grep -q '^f ' "$work/objs/sample.obj" || { echo "$output"; fail "sample.obj holds no faces"; }

# A DWG drawing, where the reader's npm package was installed when the package was made.
if [[ -n $dwg ]] && command -v node >/dev/null; then
  output=$(run "$bin/cadbatch" "$source/tests/dwg/samples/sample_AC1015.dwg" --out "$work/dwg-objs" \
    --report "$work/dwg-report.tsv" --jobs 1 2>&1) || { echo "$output"; fail "the DWG export failed"; }
  cut -f2 "$work/dwg-report.tsv" | grep -qxE 'exported|no-meshes' ||
    { cat "$work/dwg-report.tsv"; fail "the DWG drawing was not read"; }
  echo "deb_test: the DWG reader ran: $(tail -n 1 "$work/dwg-report.tsv" | cut -f1-4)"
fi

if [[ -n $gui ]]; then
  [[ $(run "$bin/cadhost-gui" --version) == "cadhost-gui $version (host API 2.5)" ]] ||
    fail "cadhost-gui --version"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/cadhost-gui.desktop" || fail "desktop entry"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "AppStream metadata"
  fi
fi
echo "deb_test: $(basename "$main")${dwg:+, $(basename "$dwg")}${gui:+, $(basename "$gui")} install and run on their own"
