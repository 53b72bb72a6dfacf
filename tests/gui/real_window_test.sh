#!/usr/bin/env bash
# The real window under a virtual X server, driven with xdotool as a person would: open the
# sample, run the export from the module's menu, pick the output file in the Save As dialog, tick
# "Y axis points upwards", OK, quit; the OBJ must equal the terminal's export with Y up.
# Usage: real_window_test.sh CADHOST_GUI CADHOST MODULE DRAWING [SCREENSHOT_DIR]
# With SCREENSHOT_DIR, pictures of the module's menu, the options dialog and the main window after
# the export are kept there.
set -euo pipefail
gui=$1 cadhost=$2 module=$3 drawing=$4 shots=${5:-}
if [[ -z "${REAL_WINDOW_UNDER_XVFB:-}" ]]; then
  export REAL_WINDOW_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
fi

test_name=real_window_test
# shellcheck source=window_driver.sh
source "$(dirname "$(readlink -f "$0")")/window_driver.sh"
title="$(basename "$drawing") - cadhost"
# The OBJ the window writes: in the test's folder; for pictures beside the drawing, so that they
# show no test's temporary path.
out=$work/window.obj
[[ -z "$shots" ]] || out="$(dirname "$drawing")/$(basename "$drawing" .dxf).obj"

"$gui" --no-startup --load "$module" --log "$work/session.log" "$drawing" > "$work/gui.log" 2>&1 &
pid=$!
main=$(window "$title")
[[ -n "$main" ]] || fail "no window titled '$title'"
xdotool windowfocus --sync "$main"
if [[ -n "$shots" ]]; then
  # The sample's saved view (a VPORT *Active entry without a height) shows a part of it; the
  # pictures show all of it.
  await_prompt "Command:"
  xdotool type --delay 20 "zoom e"
  xdotool key Return
  await_prompt "Command:" "[All/Extents]: e"
fi
# Tools, then the menu to its right (the module's pull-down at position 10), its first item.
xdotool key alt+t Right
if [[ -n "$shots" ]]; then
  sleep 0.5  # the open menu drawn before the picture
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x$((HEIGHT / 3))+$X+$Y" +repage "$shots/cadhost-gui-menu.png"
fi
xdotool key Return
# A key pressed while the menu still holds the keyboard is the menu's, not the command line's: the
# prompt shown, the menu has let go.
await_prompt "Select mesh objects:"
# Typed ahead of the next prompt, as a person types: everything, then Enter to end the selection.
xdotool type --delay 20 all
xdotool key Return Return

save_as "$out"

options=$(window "Vantril Options")
[[ -n "$options" ]] || fail "no options dialog"
# The check box at 7,7 of the template's 160 x 54 dialog units, OK at 25,33 (50 x 14).
click_at "$options" 0.07 0.18
if [[ -n "$shots" ]]; then
  sleep 0.5  # the tick drawn before the picture; the picture only, no check depends on it
  import -window "$options" "$shots/cadhost-gui-options.png"
fi
click_at "$options" 0.3125 0.74

for _ in $(seq 600); do
  [[ -f "$out" ]] && break
  sleep 0.1
done
[[ -f "$out" ]] || fail "no OBJ written"
if [[ -n "$shots" ]]; then
  sleep 1  # the "wrote ..." line drawn before the picture
  import -window "$main" "$shots/cadhost-gui-main.png"
fi
quit_window "$main"

printf 'Vantril\nall\n\n%s\nYes\nOK\nQUIT\n' "$work/terminal.obj" > "$work/terminal.scr"
"$cadhost" --no-startup --load "$module" --script "$work/terminal.scr" "$drawing" > "$work/terminal.log" 2>&1 ||
  { cat "$work/terminal.log" >&2; fail "the terminal's export failed"; }
cmp "$out" "$work/terminal.obj" || fail "the window's OBJ differs from the terminal's with Y up"
echo "real_window_test: the window's export equals the terminal's with Y up"
