#!/usr/bin/env bash
# The view in the real window under a virtual X server, driven with xdotool as a person would:
# run the export, click one entity in the view at "Select mesh objects:", Enter, pick the file,
# OK; the OBJ must hold exactly that entity's mesh (the terminal's export of its handle alone),
# and the window's offer to show it opens it.
# Usage: pick_export_test.sh CADHOST_GUI CADHOST MODULE [SCREENSHOT_DIR]
set -euo pipefail
gui=$1 cadhost=$2 module=$3 shots=${4:-}
if [[ -z "${PICK_EXPORT_UNDER_XVFB:-}" ]]; then
  export PICK_EXPORT_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$0" "$@"
fi

test_name=pick_export_test
# shellcheck source=../gui/window_driver.sh
source "$(dirname "$(readlink -f "$0")")/../gui/window_driver.sh"

# A large 3D face 2A in the middle of the drawing, small ones 2B and 2C at opposite corners and a
# line 2D beside: fitted to the view, the middle of the view lies well inside 2A.
face() {  # handle x0 y0 x1 y1
  printf '0\n3DFACE\n5\n%s\n8\n0\n10\n%s\n20\n%s\n30\n0\n11\n%s\n21\n%s\n31\n0\n12\n%s\n22\n%s\n32\n0\n13\n%s\n23\n%s\n33\n0\n' \
    "$1" "$2" "$3" "$4" "$3" "$4" "$5" "$2" "$5"
}
{
  printf '0\nSECTION\n2\nENTITIES\n'
  face 2A -10 -10 10 10
  face 2B -14 -14 -13 -13
  face 2C 13 13 14 14
  printf '0\nLINE\n5\n2D\n8\n0\n10\n-12\n20\n-12\n30\n0\n11\n-12\n21\n12\n31\n0\n'
  printf '0\nENDSEC\n0\nEOF\n'
} > "$work/picks.dxf"

"$gui" --no-startup --load "$module" --log "$work/session.log" "$work/picks.dxf" > "$work/gui.log" 2>&1 &
pid=$!
main=$(window "picks.dxf - cadhost")
[[ -n "$main" ]] || fail "no main window"
xdotool windowfocus --sync "$main"
xdotool type --delay 20 vantril
xdotool key Return
await_prompt "Select mesh objects:"  # the view selects from here on
# The view fills the window left of the docks above the command window: a third of its width
# lies inside 2A, and so does a third of the height.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH * 3 / 10)) $((HEIGHT * 33 / 100)) click 1
await_prompt "Select mesh objects:" "Select mesh objects: handle 2A"
if [[ -n "$shots" ]]; then
  import -window "$main" "$shots/cadhost-gui-pick.png"
fi
xdotool key Return

save_as "$work/window.obj"
options=$(window "Vantril Options")
[[ -n "$options" ]] || fail "no options dialog"
click_at "$options" 0.3125 0.74  # OK
for _ in $(seq 600); do
  [[ -f "$work/window.obj" ]] && break
  sleep 0.1
done
[[ -f "$work/window.obj" ]] || fail "no OBJ written"
if [[ -n "$shots" ]]; then
  sleep 1  # the offer to show the OBJ drawn before the picture
  import -window "$main" "$shots/cadhost-gui-exported.png"
fi
# The window offers to show the OBJ (a button at the right of the status bar): it opens for
# looking at, and the window's title names it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH - 60)) $((HEIGHT - 14)) click 1
shown=$(window "window.obj - cadhost")
[[ -n "$shown" ]] || fail "the exported OBJ was not opened from the status bar"
quit_window "$main"

printf 'Vantril\nhandle 2A\n\n%s\nNo\nOK\nQUIT\n' "$work/terminal.obj" > "$work/terminal.scr"
"$cadhost" --no-startup --load "$module" --script "$work/terminal.scr" "$work/picks.dxf" \
  > "$work/terminal.log" 2>&1 || { cat "$work/terminal.log" >&2; fail "the terminal's export failed"; }
cmp "$work/window.obj" "$work/terminal.obj" ||
  { cat "$work/window.obj" >&2; fail "the OBJ is not the picked face's mesh alone"; }
echo "pick_export_test: the click exported exactly the face under it"
