#!/usr/bin/env bash
# The headphones split across one stereo device: deck A plays to the room while deck B, muted on
# the master with Ctrl+End and cued with the comma key, is heard in the headphones alone. The
# null sink's left channel (the master's mono) holds deck A only, its right (the headphones'
# mono) deck B only.
set -uo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/sound.bash"
trap 'record_stop; e2e_cleanup' EXIT
SONG_A="$E2E_ROOT/music/Room - A.mp3"
SONG_B="$E2E_ROOT/music/Next - B.mp3"
make_tone_mp3 "$SONG_A" 440 30
make_tone_mp3 "$SONG_B" 1000 30
mkdir -p "$(dirname "$SETTINGS_FILE")"
printf '[Audio]\nCueOutput=split\n' >"$SETTINGS_FILE"

start_korvel_shown "/a $SONG_A"
"$KORVEL" "/b $SONG_B" >>"$E2E_ROOT/korvel.log" 2>&1 || fail "the second song was not handed over"
sleep 1  # the engine opens both files
xdotool windowfocus --sync "$WID"
xdotool key ctrl+End comma x m

record_start "$E2E_ROOT/rec.wav"
sleep 3
record_stop
xdotool key x m

# The left holds deck A (at the slider's middle, a quarter of its 0.9: RMS up to 0.16) and no
# trace of deck B; the right deck B (before its fader, at its full 0.9 held to the headphones'
# limiter: RMS up to 0.63) and no trace of deck A. What a filter lets through of the other
# tone stays below 0.005; a deck heard on the wrong side would give ten times that.
check() {
  expect_band "$E2E_ROOT/rec.wav" 1 300 600 0.05 0.21 &&
    expect_band "$E2E_ROOT/rec.wav" 1 800 1300 0 0.005 &&
    expect_band "$E2E_ROOT/rec.wav" 2 800 1300 0.3 0.7 &&
    expect_band "$E2E_ROOT/rec.wav" 2 300 600 0 0.005
}
check || { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; exit 1; }

stop_korvel
grep -q '^CueB=1' "$SETTINGS_FILE" || fail "deck B's headphone button was not kept"
grep -q '^CueA=0' "$SETTINGS_FILE" || fail "deck A's headphone button was not kept"
echo PASS
