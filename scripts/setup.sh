#!/usr/bin/env bash
# Installs what the build needs beyond the C++ toolchain, CMake, GoogleTest and Google Benchmark.
# Does nothing when everything is present. Usage: scripts/setup.sh [--bench]
set -euo pipefail

# python3-ezdxf: second opinions on EXPLODE and on real drawings (tests/runtime, tests/corpus), the
# latter from assimp-testmodels; assimp-utils' assimp and tinyobjloader read the OBJ and MTL files
# of the structured export back (tests/shell).
# The 3D view (cadhost/view): OpenGL and EGL through glvnd, Mesa's software renderer and its
# surfaceless EGL platform (PNGOUT and the view's tests need no display), glm, libpng, tinyobjloader;
# its text: FreeType's glyph outlines, filled with GLU's tessellator, of fonts fontconfig finds
# (DejaVu, and WenQuanYi Micro Hei for Chinese, Japanese and Korean).
# libchm-dev: cadhost-gui's help window reads the module's .chm file.
# qt6-base-dev: cadhost-gui (Widgets) and its tests (Qt Test); xvfb, xauth, xdotool and imagemagick
# drive the real window in a virtual X server and take its screenshots; desktop-file-utils checks
# the installed desktop entry. man-db and bash-completion: the tests of the manual pages and the
# completions; dpkg-dev (dpkg-shlibdeps), file (which CPack runs to find the binaries) and appstream:
# the Debian package and its metadata.
# libssl-dev: cadbatch's stamps name a module by the SHA-256 of its bytes.
# chromium: the test that opens cadbatch's --html page in a real browser and looks at it.
packages=(cmake g++ libgtest-dev libbenchmark-dev libreadline-dev fp-utils clang libclang-rt-14-dev clang-format
  python3-ezdxf assimp-testmodels assimp-utils
  libopengl-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglm-dev libpng-dev libtinyobjloader-dev
  libfreetype-dev libfontconfig-dev libglu1-mesa-dev fonts-dejavu-core fonts-wqy-microhei libchm-dev
  qt6-base-dev libqt6opengl6-dev xvfb xauth xdotool imagemagick desktop-file-utils
  libssl-dev man-db bash-completion dpkg-dev file appstream chromium)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(time valgrind bc util-linux)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The DWG reader (cadhost/dwg) runs under Node.js 20 or newer, with npm to install its package.
# Debian's nodejs and npm when there is no node at all; a Node.js from elsewhere (NodeSource's
# carries npm) is left as it is.
command -v node >/dev/null || command -v nodejs >/dev/null || missing+=(nodejs npm)
command -v npm >/dev/null || [[ " ${missing[*]} " == *" npm "* ]] || missing+=(npm)

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # Optional extras (help compiler, fuzzing) must not stop the build when a mirror lacks them.
  if ! "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    for p in "${missing[@]}"; do
      "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$p" || echo "setup: could not install $p" >&2
    done
  fi
fi

# The DWG reader's npm package (LibreDWG compiled to WebAssembly, GPL-3.0), exactly as
# cadhost/dwg/package-lock.json pins it: installed here, never when a drawing is read. Again only
# when the lock file changed since.
dwg_dir=$(cd "$(dirname "$0")/../cadhost/dwg" && pwd)
if command -v npm >/dev/null &&
  { [[ ! -f "$dwg_dir/node_modules/.package-lock.json" ]] ||
    [[ "$dwg_dir/package-lock.json" -nt "$dwg_dir/node_modules/.package-lock.json" ]]; }; then
  echo "setup: npm ci in cadhost/dwg (the DWG reader's package)" >&2
  (cd "$dwg_dir" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "setup: could not install the DWG reader's package: DWG drawings will not open" >&2
fi
