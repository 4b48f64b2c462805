#!/usr/bin/env bash
# Automix with the real engine: two 12-second songs in the playlist (440 Hz and 660 Hz), the
# first loaded onto deck A with its key and played, Continue pressed. With the default crossfade
# of 5 s, automix loads the second song onto deck B at once and starts it with 5 whole seconds of
# the first left: the null sink hears both tones together before the first one ends.
set -uo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/sound.bash"
trap 'record_stop; e2e_cleanup' EXIT
MUSIC=$E2E_ROOT/music
mkdir -p "$MUSIC" "$XDG_DATA_HOME/Korvel"
for hz in 440 660; do
  make_tone_mp3 "$MUSIC/Tone $hz.mp3" "$hz" 12
done
printf '%s\r\n%s\r\n' "$MUSIC/Tone 440.mp3" "$MUSIC/Tone 660.mp3" >"$XDG_DATA_HOME/Korvel/kvldpl.dat"

start_korvel_shown
xdotool windowfocus --sync "$WID"
xdotool key F6; sleep 0.5                              # the playlist panel opens
xdotool mousemove --window "$WID" 111 282 click 1      # the first row
xdotool mousemove --window "$WID" 250 202 click 1      # Continue
xdotool windowfocus --sync "$WID"
xdotool key 1; sleep 1.5                               # deck A loads the first song
record_start "$E2E_ROOT/rec.wav"
xdotool key x                                          # deck A plays
sleep 15
record_stop

# Level of one tone in a second of the recording: two narrow band-passes leave the other tone
# some 50 dB down.
band_level() {  # FILE START HZ
  sox "$1" -n remix 1 trim "$2" 1 bandpass "$3" 20h bandpass "$3" 20h stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}'
}
both_at=
alone_at=
for second in $(seq 0 14); do
  low=$(band_level "$E2E_ROOT/rec.wav" "$second" 440)
  high=$(band_level "$E2E_ROOT/rec.wav" "$second" 660)
  echo "second $second: 440 Hz ${low:-0}, 660 Hz ${high:-0}"
  heard_low=$(awk -v v="${low:-0}" 'BEGIN {print (v > 0.005)}')
  heard_high=$(awk -v v="${high:-0}" 'BEGIN {print (v > 0.005)}')
  [ "$heard_low" = 1 ] && [ "$heard_high" = 0 ] && [ -z "$both_at" ] && alone_at=${alone_at:-$second}
  [ "$heard_low" = 1 ] && [ "$heard_high" = 1 ] && both_at=${both_at:-$second}
done
[ -n "$alone_at" ] || { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; fail "the first song was never heard alone"; }
[ -n "$both_at" ] || { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; fail "the two songs never overlapped"; }
# Deck B starts with 5 whole seconds of the 12 left, about 7 s after Play.
[ "$both_at" -ge 5 ] && [ "$both_at" -le 9 ] || fail "the second song started at second $both_at, not about 7"
awk -v low="$(band_level "$E2E_ROOT/rec.wav" 13 440)" -v high="$(band_level "$E2E_ROOT/rec.wav" 13 660)" \
  'BEGIN {exit !(low < 0.005 && high > 0.005)}' || fail "the first song did not end with the second playing on"

echo "first song alone from second $alone_at, both songs from second $both_at"
echo PASS
