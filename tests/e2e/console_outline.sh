#!/usr/bin/env bash
# The console's outline on a real X display: outside its shapes the desktop shows through;
# opening the playlist adds the tall lower panel, switching to the mixer shortens it again.
set -uo pipefail
source "$(dirname "$0")/common.bash"

# Prints "desktop" or "window" for a point of the screen.
pixel() {
  local colour
  colour=$(import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null)
  case "${colour^^}" in *'#FFFF0000FFFF'* | *'#FF00FF'*) echo desktop ;; *) echo window ;; esac
}
# A backdrop in a colour the skin never uses, mapped before Korvel so it lies behind it: every
# pixel then tells whether the window covers it.
/usr/bin/convert -size 1280x900 xc:'#ff00ff' "$E2E_ROOT/backdrop.png"
display -immutable -geometry +0+0 "$E2E_ROOT/backdrop.png" &
BACKDROP_PID=$!
trap 'kill $BACKDROP_PID 2>/dev/null; e2e_cleanup' EXIT
wait_until '[ "$(pixel 5 5)" = desktop ]' 10 || fail "the backdrop did not show"
start_korvel_shown
eval "$(xdotool getwindowgeometry --shell "$WID")"

# The same for a point given relative to the window.
covered() { pixel $((X + $1)) $((Y + $2)); }
expect() {
  local what=$1 x=$2 y=$3 want=$4 got
  got=$(covered "$x" "$y")
  [ "$got" = "$want" ] || fail "$what: ($x, $y) shows the $got, expected the $want"
}
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.6; }

expect "deck display" 200 100 window
expect "top bar tab" 150 20 window
expect "corner" 3 3 desktop
expect "between the top tabs" 400 15 desktop
expect "short panel, closed" 400 300 desktop
expect "tall panel, closed" 400 500 desktop

click 648 204   # "Explorer": the playlist panel
expect "short panel, playlist open" 400 300 window
expect "tall panel, playlist open" 400 500 window

click 690 204   # "Mixer": the short panel
expect "short panel, mixer open" 400 300 window
expect "tall panel, mixer open" 400 500 desktop

click 690 204   # "Mixer" again: closed
expect "short panel, closed again" 400 300 desktop

# Dragging the background moves the window.
xdotool mousemove --window "$WID" 400 60 mousedown 1 mousemove_relative --sync 30 20 mouseup 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WID" | sed 's/^/MOVED_/')"
[ "$MOVED_X" -eq $((X + 30)) ] && [ "$MOVED_Y" -eq $((Y + 20)) ] ||
  fail "dragging moved the window to $MOVED_X,$MOVED_Y from $X,$Y"

kill -TERM "$KORVEL_PID"
wait_until '! kill -0 $KORVEL_PID 2>/dev/null' 30 || fail "Korvel did not end"
KORVEL_PID=
echo PASS
