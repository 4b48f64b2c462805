#!/usr/bin/env bash
# The media browser on a real display: Shift+"Explorer" opens it on the folder it showed last,
# with the theme's icons and the MIME database's type names; "Load" with "Recurse Directories"
# adds a folder tree's songs in depth-first order, and shutdown writes LastDir.
# With KORVEL_SCREENSHOT set, the browser's picture is saved there.
set -uo pipefail
source "$(dirname "$0")/common.bash"

MUSIC=$E2E_ROOT/music
mkdir -p "$MUSIC/X/A/AA" "$MUSIC/X/B"
for song in X/A/AA/aa X/A/a1 X/B/b1 X/f1 X/f2; do
  sox -n -r 44100 -c 2 "$MUSIC/$song.wav" trim 0 0.2 2>/dev/null || fail "sox"
done
mkdir -p "$(dirname "$SETTINGS_FILE")"
printf '[Preferences]\nLastDir=%s\n' "$MUSIC" >"$SETTINGS_FILE"

start_korvel_shown
xdotool windowfocus --sync "$WID" 2>/dev/null
xdotool mousemove --window "$WID" 648 204 keydown shift click 1 keyup shift
browser_window() { xdotool search --name 'Media Files Browser$' 2>/dev/null | head -1; }
wait_until '[ -n "$(browser_window)" ]' 10 || fail "Shift+Explorer opened no browser"
BID=$(browser_window)
# The folder is read on a worker: the caption names it once the listing arrived.
wait_until '[ "$(xdotool getwindowname "$BID")" = "$MUSIC - Media Files Browser" ]' 5 ||
  fail "the browser shows $(xdotool getwindowname "$BID")"
sleep 1
if [ -n "${KORVEL_SCREENSHOT:-}" ]; then
  eval "$(xdotool getwindowgeometry --shell "$BID")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$KORVEL_SCREENSHOT"
fi

# X is the only entry and comes selected; "Recurse Directories", then "Load".
xdotool mousemove --window "$BID" 90 238 click 1
sleep 0.3
xdotool mousemove --window "$BID" 440 189 click 1
sleep 1.5

kill -TERM "$KORVEL_PID"
wait_until '! kill -0 $KORVEL_PID 2>/dev/null' 30 || fail "Korvel did not end"
KORVEL_PID=
PLAYLIST=$XDG_DATA_HOME/Korvel/kvldpl.dat
EXPECTED=$(printf '%s\n' "$MUSIC/X/A/AA/aa.wav" "$MUSIC/X/A/a1.wav" "$MUSIC/X/B/b1.wav" \
  "$MUSIC/X/f1.wav" "$MUSIC/X/f2.wav")
GOT=$(tr -d '\r' <"$PLAYLIST" 2>/dev/null)
[ "$GOT" = "$EXPECTED" ] || fail "the playlist holds:
$GOT"
grep -q "^LastDir=$MUSIC\$" "$SETTINGS_FILE" || fail "LastDir not written: $(cat "$SETTINGS_FILE")"
echo PASS
