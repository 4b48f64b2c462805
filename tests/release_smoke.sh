#!/usr/bin/env bash
# The program as shipped (a Release build made with g++): it starts, a song given on the command
# line plays on deck A into the test sink and is heard, and SIGTERM ends it with exit code 0.
# Run by `make test` through scripts/test-env.sh, with KORVEL_BINARY_DIR naming the Release tree.
set -uo pipefail
source "$(dirname "$0")/e2e/common.bash"
source "$(dirname "$0")/e2e/sound.bash"
trap 'record_stop; e2e_cleanup' EXIT

SONG="$E2E_ROOT/music/Smoke - Sine.mp3"
make_tone_mp3 "$SONG" 440 20

start_korvel_shown "/a $SONG"
sleep 1  # the engine opens the file; the deck is cued at 0

record_start "$E2E_ROOT/rec.wav"
click_play_a
sleep 2
record_stop
# Still playing when the recording ends, so only a lower bound on the length holds.
expect_heard "$E2E_ROOT/rec.wav" 0.5% 1.2 3 0.05 0.3 420 460 ||
  { grep -vi jack "$E2E_ROOT/korvel.log" | head -20 >&2; exit 1; }

stop_korvel
echo PASS
