#!/usr/bin/env bash
# Songs added to the playlist survive a killed Korvel: a few seconds after a change the playlist
# is on disk, and the next start brings it back whole.
set -uo pipefail
source "$(dirname "$0")/common.bash"

PLAYLIST=$XDG_DATA_HOME/Korvel/kvldpl.dat
mkdir -p "$E2E_ROOT/music"
first="$E2E_ROOT/music/dj one - first song.mp3"
second="$E2E_ROOT/music/dj two - second song.flac"
: >"$first"
: >"$second"

start_korvel "$first"
wait_for_window
# A later instance hands its song over to the running one.
timeout 20 "$KORVEL" "$second" >"$E2E_ROOT/second.log" 2>&1 || fail "the second instance failed"
wait_until "grep -qF '$second' '$PLAYLIST' 2>/dev/null" 15 || fail "the playlist was not saved after the adds"
kill -9 "$KORVEL_PID"
wait "$KORVEL_PID" 2>/dev/null
KORVEL_PID=
printf '%s\r\n%s\r\n' "$first" "$second" | cmp -s - "$PLAYLIST" || fail "kvldpl.dat is not the two songs: $(cat -A "$PLAYLIST")"

# The next start loads them; a polite shutdown writes them back, in the same order.
start_korvel
wait_for_window
stop_korvel
printf '%s\r\n%s\r\n' "$first" "$second" | cmp -s - "$PLAYLIST" || fail "the songs did not come back: $(cat -A "$PLAYLIST")"
echo "playlist after kill: ok"
