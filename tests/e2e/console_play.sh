#!/usr/bin/env bash
# The whole console with the real engine: "/a" with an mp3 made by ffmpeg loads it onto deck A,
# deck A's play picture starts it, and the PulseAudio null sink hears the song at the song's own
# volume (an mp3 without a data file plays at the slider's middle, -3000: -12 dB on the taper). A double click on the close picture ends
# the program and keeps the settings.
set -uo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/sound.bash"
trap 'record_stop; e2e_cleanup' EXIT
SONG="$E2E_ROOT/music/Test Band - Sine Song.mp3"
make_tone_mp3 "$SONG" 440 30

start_korvel_shown "/a $SONG"
sleep 1  # the engine opens the file; the deck is cued at 0

record_start "$E2E_ROOT/rec.wav"
click_play_a  # Play
sleep 3
click_play_a  # Pause
sleep 0.5
record_stop

# 0.9 full scale at the taper's gain for -3000, (3000 / 6000)^2: RMS 0.9 / sqrt(2) * 0.25 = 0.159
expect_heard "$E2E_ROOT/rec.wav" 0.5% 2.5 3.6 0.11 0.21 420 460 || { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; exit 1; }

xdotool mousemove --window "$WID" 678 22 click --repeat 2 --delay 80 1   # Close
wait_until '! kill -0 $KORVEL_PID 2>/dev/null' 30 || fail "Korvel did not end on the close picture"
wait "$KORVEL_PID"; status=$?
KORVEL_PID=
[ $status -eq 0 ] || fail "Korvel exited with $status"
grep -q '^VolA=3000' "$SETTINGS_FILE" || fail "the settings were not kept"
grep -qF "$SONG" "$XDG_DATA_HOME/Korvel/kvldpl.dat" || fail "the playlist was not kept"
echo PASS
