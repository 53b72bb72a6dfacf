# What the real-window tests share, sourced after they restarted themselves under xvfb-run: a
# folder of their own ($work) with the settings and state kept there, the log of the window's
# command window ($work/session.log, from cadhost-gui --log) and ways to wait for what a person
# would wait for before the next key. The test sets $test_name first and $pid once cadhost-gui runs.

work=$(mktemp -d "${TMPDIR:-/tmp}/$test_name.XXXXXX")
pid=
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Under LeakSanitizer: what the desktop's libraries keep is theirs (lsan.supp).
export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state VANTRIL_REGISTRY=$work/registry.ini

fail() {
  echo "$test_name: $*" >&2
  echo "--- cadhost-gui said:" >&2
  cat "$work/gui.log" >&2 || true
  echo "--- its command window:" >&2
  cat "$work/session.log" >&2 || true
  exit 1
}
# Waits for a window of that exact title and gives its id (nothing after a minute). xdotool's
# search fails with BadWindow when a window closes while it looks (the dialog before), so it is
# asked again until the window is there.
window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
}
# Waits until the window waits at a prompt that starts with $1 (the log's last line, unanswered)
# and, with $2, the log holds that text.
await_prompt() {
  for _ in $(seq 600); do
    if [[ -n "$(tail -c 1 "$work/session.log" 2>/dev/null)" &&
      "$(tail -n 1 "$work/session.log")" == "$1"* ]]; then
      [[ -z "${2:-}" ]] || grep -qF -- "$2" "$work/session.log" && return 0
    fi
    sleep 0.1
  done
  fail "no prompt '$1'${2:+ after '$2'}"
}
# Clicks at a fraction of a window's width and height: a dialog template's places, whatever the
# font.
click_at() {
  local id=$1 fx=$2 fy=$3 w h
  eval "$(xdotool getwindowgeometry --shell "$id")"
  w=$WIDTH h=$HEIGHT
  xdotool mousemove --window "$id" "$(awk "BEGIN{print int($w*$fx)}")" "$(awk "BEGIN{print int($h*$fy)}")" click 1
}
# Answers the Save As dialog with a path, as a person types it over the name it offers.
save_as() {
  local save
  save=$(window "Save As")
  [[ -n "$save" ]] || fail "no Save As dialog"
  xdotool windowfocus --sync "$save"
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
}
# Types QUIT in the main window $1 and waits for cadhost-gui to end with status 0.
quit_window() {
  local status=0
  xdotool windowfocus --sync "$1"
  xdotool type --delay 20 quit
  xdotool key Return
  wait "$pid" || status=$?
  pid=
  [[ $status -eq 0 ]] || fail "cadhost-gui ended with status $status"
}
