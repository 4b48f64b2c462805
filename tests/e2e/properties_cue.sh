#!/usr/bin/env bash
# The song properties dialog with the real engine: Alt+Enter opens it on the selected row (an mp3
# made by ffmpeg, loaded onto deck A by "/a"), its preview plays the song, the Cue Point button
# takes the playing position, and OK writes the song data file with that cue line. The row's
# icon turns to the saved song's, and the song loaded onto deck B draws its cue mark.
set -uo pipefail
source "$(dirname "$0")/common.bash"
SONG="$E2E_ROOT/music/Test Band - Sine Song.mp3"
# The song's own data file: its base name and the first 8 hex digits of its path's SHA-1.
DATA_FILE="$XDG_DATA_HOME/Korvel/Data/test band - sine song.$(printf '%s' "$SONG" | sha1sum | cut -c1-8).dat"
make_tone_mp3 "$SONG" 440 30

# Pixels of a window shot in a box (W H X Y) that are clearly red.
red_pixels() {
  /usr/bin/convert "$1" -crop "$2x$3+$4+$5" +repage \
    -fx '(r>0.75&&g<0.3&&b<0.3)?1:0' -format '%[fx:round(mean*w*h)]' info:
}

start_korvel_shown "/a $SONG"
sleep 1
xdotool mousemove --window "$WID" 648 204 click 1   # LIST: the playlist shows
sleep 0.5
import -window "$WID" "$E2E_ROOT/before.png"

xdotool windowfocus --sync "$WID"
xdotool key alt+Return
wait_until '[ -n "$(xdotool search --name "^Properties$" 2>/dev/null | head -1)" ]' 10 ||
  fail "Alt+Enter opened no properties dialog"
DIALOG=$(xdotool search --name '^Properties$' | head -1)
sleep 1  # the preview opens the song
xdotool mousemove --window "$DIALOG" 246 179 click 1   # tbPlay
sleep 2
xdotool mousemove --window "$DIALOG" 232 249 click 1   # tbCP while the preview plays
sleep 0.3
xdotool mousemove --window "$DIALOG" 316 314 click 1   # OK
wait_until '[ -z "$(xdotool search --name "^Properties$" 2>/dev/null | head -1)" ]' 10 ||
  fail "OK did not close the dialog"

[ -f "$DATA_FILE" ] || fail "no song data file was written"
cue=$(sed -n '10p' "$DATA_FILE" | tr -d '\r' | cut -d $'\xff' -f1)
awk -v t="$cue" 'BEGIN { exit !(t > 1 && t < 10) }' ||
  fail "the data file holds no cue line from the preview's position (line 10: '$cue')"
[ "$(sed -n '1p' "$DATA_FILE" | tr -d '\r')" = "Sine Song" ] || fail "the title was not saved"

sleep 0.5
import -window "$WID" "$E2E_ROOT/after.png"
changed=$(/usr/bin/compare -metric AE -crop 22x22+60+272 "$E2E_ROOT/before.png" \
  "$E2E_ROOT/after.png" null: 2>&1 | cut -d' ' -f1)
[ "${changed%.*}" -gt 20 ] || fail "the row's icon did not change to the saved song's ($changed pixels)"

# Deck B's play picture loads the selected row; once open, its mark strip shows the cue in red.
[ "$(red_pixels "$E2E_ROOT/after.png" 258 22 416 137)" -eq 0 ] || fail "deck B shows marks before a song"
xdotool mousemove --window "$WID" 444 208 click 1
sleep 1.5
import -window "$WID" "$E2E_ROOT/deckb.png"
[ "$(red_pixels "$E2E_ROOT/deckb.png" 258 22 416 137)" -gt 0 ] || fail "deck B draws no cue mark"

kill "$KORVEL_PID"; wait "$KORVEL_PID" 2>/dev/null; KORVEL_PID=
echo PASS
