#!/usr/bin/env bash
# Automix with the real engine: two 12-second songs in the playlist (440 Hz and 660 Hz), the
# first loaded onto deck A with its key and played, Continue pressed. With the default crossfade
# of 5 s, automix loads the second song onto deck B at once and starts it with 5 whole seconds of
# the first left: the null sink hears both tones together before the first one ends.
# A second run with Auto FadeIn/FadeOut (counted from the punch-out, which these songs do not
# set) hears the first tone fall and the second rise across the crossfade.
set -uo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/sound.bash"
trap 'record_stop; e2e_cleanup' EXIT
MUSIC=$E2E_ROOT/music
mkdir -p "$MUSIC" "$XDG_DATA_HOME/Korvel" "$(dirname "$SETTINGS_FILE")"
for hz in 440 660; do
  make_tone_mp3 "$MUSIC/Tone $hz.mp3" "$hz" 12
done

# play_pair RECORDING: Korvel plays the first song with Continue pressed; 15 s are recorded.
play_pair() {
  printf '%s\r\n%s\r\n' "$MUSIC/Tone 440.mp3" "$MUSIC/Tone 660.mp3" >"$XDG_DATA_HOME/Korvel/kvldpl.dat"
  start_korvel_shown
  xdotool windowfocus --sync "$WID"
  xdotool key F6; sleep 0.5                              # the playlist panel opens
  xdotool mousemove --window "$WID" 111 282 click 1      # the first row
  xdotool mousemove --window "$WID" 250 202 click 1      # Continue
  xdotool windowfocus --sync "$WID"
  xdotool key 1; sleep 1.5                               # deck A loads the first song
  record_start "$1"
  xdotool key x                                          # deck A plays
  sleep 15
  record_stop
  stop_korvel
}

# Level of one tone in a second of the recording: two narrow band-passes leave the other tone
# some 50 dB down.
band_level() {  # FILE START HZ
  sox "$1" -n remix 1 trim "$2" 1 bandpass "$3" 20h bandpass "$3" 20h stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}'
}
above() { awk -v v="${1:-0}" -v t="$2" 'BEGIN {exit !(v > t)}'; }
show_log() { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; }

play_pair "$E2E_ROOT/rec.wav"
both_at=
alone_at=
for second in $(seq 0 14); do
  low=$(band_level "$E2E_ROOT/rec.wav" "$second" 440)
  high=$(band_level "$E2E_ROOT/rec.wav" "$second" 660)
  echo "second $second: 440 Hz ${low:-0}, 660 Hz ${high:-0}"
  if above "$low" 0.005 && ! above "$high" 0.005 && [ -z "$both_at" ]; then alone_at=${alone_at:-$second}; fi
  if above "$low" 0.005 && above "$high" 0.005; then both_at=${both_at:-$second}; fi
done
[ -n "$alone_at" ] || { show_log; fail "the first song was never heard alone"; }
[ -n "$both_at" ] || { show_log; fail "the two songs never overlapped"; }
# Deck B starts with 5 whole seconds of the 12 left, about 7 s after Play.
[ "$both_at" -ge 5 ] && [ "$both_at" -le 9 ] || fail "the second song started at second $both_at, not about 7"
above "$(band_level "$E2E_ROOT/rec.wav" 13 660)" 0.005 && ! above "$(band_level "$E2E_ROOT/rec.wav" 13 440)" 0.005 ||
  fail "the first song did not end with the second playing on"
echo "first song alone from second $alone_at, both songs from second $both_at"

printf '[Preferences]\nXFadingPos=1\nAutoFade=1\nStopOnPunchOut=0\n' >"$SETTINGS_FILE"
play_pair "$E2E_ROOT/fade.wav"
# The fade starts in the first second the second tone rises above the first one's leak through
# the band-pass (about 0.0005); three seconds on, the
# first has fallen and the second risen by at least 12 dB (a factor of 4 in amplitude).
fade_at=
for second in $(seq 0 14); do
  high=$(band_level "$E2E_ROOT/fade.wav" "$second" 660)
  echo "fade run, second $second: 440 Hz $(band_level "$E2E_ROOT/fade.wav" "$second" 440), 660 Hz ${high:-0}"
  if above "$high" 0.0015; then fade_at=${fade_at:-$second}; fi
done
[ -n "$fade_at" ] || { show_log; fail "the second song was never heard in the fade run"; }
[ "$fade_at" -ge 5 ] && [ "$fade_at" -le 9 ] || fail "the fade started at second $fade_at, not about 7"
falls=$(awk -v a="$(band_level "$E2E_ROOT/fade.wav" "$fade_at" 440)" \
  -v b="$(band_level "$E2E_ROOT/fade.wav" $((fade_at + 3)) 440)" 'BEGIN {print (b * 4 <= a)}')
rises=$(awk -v a="$(band_level "$E2E_ROOT/fade.wav" "$fade_at" 660)" \
  -v b="$(band_level "$E2E_ROOT/fade.wav" $((fade_at + 3)) 660)" 'BEGIN {print (a * 4 <= b)}')
[ "$falls" = 1 ] || fail "the first song did not fall by 12 dB across the crossfade"
[ "$rises" = 1 ] || fail "the second song did not rise by 12 dB across the crossfade"
echo "fade from second $fade_at"
echo PASS
