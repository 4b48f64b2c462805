#!/usr/bin/env bash
# A notice stays in sight when the console is raised again: where no window manager keeps a
# notice above its console (as under this test display), each hand-over from a second Korvel
# raises the console, and the open notice must come up with it. The recording's notice is made
# by a file standing where the recordings folder belongs.
set -uo pipefail
source "$(dirname "$0")/common.bash"
MUSIC=$E2E_ROOT/music
mkdir -p "$MUSIC"
printf 'XDG_MUSIC_DIR="%s"\n' "$MUSIC" >"$XDG_CONFIG_HOME/user-dirs.dirs"
echo "not a folder" >"$MUSIC/Korvel Recordings"

# Korvel's shown top-level windows (its console and its notices), top first: "id area" a line.
stacked() {
  xwininfo -root -children |
    awk '/"Korvel": \("korvel" "Korvel"\)/ { split($(NF - 1), size, /[x+]/); print $1, size[1] * size[2] }'
}
# The console is the largest of them; the notice, the other one.
console_id() { stacked | sort -k2 -n | tail -1 | cut -d" " -f1; }

start_korvel_shown
xdotool windowfocus --sync "$WID"
xdotool key F8
wait_until '[ "$(stacked | wc -l)" -ge 2 ]' 10 || fail "no notice came up for the recording"
CONSOLE=$(console_id)
NOTICE=$(stacked | awk -v console="$CONSOLE" '$1 != console { print $1; exit }')
[ -n "$NOTICE" ] || fail "the notice's window was not found"

xdotool windowraise "$CONSOLE"  # the console over the notice, as a click on it would leave them
wait_until '[ "$(stacked | head -1 | cut -d" " -f1)" = "$CONSOLE" ]' 5 ||
  fail "the console could not be raised over the notice: $(stacked | tr '\n' ';')"
timeout 20 "$KORVEL" >"$E2E_ROOT/second.log" 2>&1 || fail "the second Korvel did not hand over"
wait_until '[ "$(stacked | head -1 | cut -d" " -f1)" = "$NOTICE" ]' 5 ||
  fail "the notice stayed behind the console: $(stacked | tr '\n' ';')"
stop_korvel
echo "notice raise: ok"
