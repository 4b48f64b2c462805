#!/usr/bin/env bash
# The engine plays a 1 kHz tone through its real output: the test PulseAudio server's null sink,
# spoken to directly. The sink's monitor is recorded and must hold the tone.
set -euo pipefail
BIN=${KORVEL_BINARY_DIR:?}
source "$(dirname "$0")/sound.bash"
T=$(mktemp -d /tmp/korvel-engine-e2e.XXXXXX)
trap 'record_stop; rm -rf "$T"' EXIT

ffmpeg -hide_banner -loglevel error -f lavfi \
  -i "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=3" -c:a pcm_f32le "$T/tone.wav"

record_start "$T/rec.wav"
KORVEL_E2E_TONE_FILE="$T/tone.wav" "$BIN/tests/korvel_engine_tests" \
  --gtest_filter=Output.PlaysToneThroughDeviceForTheEndToEndTest 2>&1 | grep -v -i jack
sleep 0.5
record_stop
expect_heard "$T/rec.wav" 2% 2.5 3.5 0.25 0.45 980 1020
echo PASS
