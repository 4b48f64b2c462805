#!/usr/bin/env bash
# The engine plays a 1 kHz tone through its real output: PortAudio, ALSA's "pulse" device, the
# test PulseAudio server's null sink. The sink's monitor is recorded and must hold the tone.
set -euo pipefail
BIN=${KORVEL_BINARY_DIR:?}
T=$(mktemp -d /tmp/korvel-engine-e2e.XXXXXX)
REC_PID=
cleanup() {
  [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT

pactl info >/dev/null 2>&1 || { echo "FAIL: no PulseAudio server (scripts/test-env.sh starts one)"; exit 1; }

ffmpeg -hide_banner -loglevel error -f lavfi \
  -i "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=48000:d=3" -c:a pcm_f32le "$T/tone.wav"

parec -d testsink.monitor --latency-msec=20 --file-format=wav "$T/rec.wav" &
REC_PID=$!
sleep 0.5
KORVEL_E2E_TONE_FILE="$T/tone.wav" "$BIN/tests/korvel_audio_tests" \
  --gtest_filter=Output.PlaysToneThroughDeviceForTheEndToEndTest 2>&1 | grep -v -i jack
sleep 0.5
kill -INT "$REC_PID"; wait "$REC_PID" || true
REC_PID=

# Only the part where sound was heard: leading and trailing silence trimmed.
stats=$(sox "$T/rec.wav" -n remix 1 silence 1 0.05 2% reverse silence 1 0.05 2% reverse stat 2>&1)
length=$(awk '/Length \(seconds\)/ {print $3}' <<<"$stats")
rms=$(awk '/RMS +amplitude/ {print $3}' <<<"$stats")
frequency=$(awk '/Rough +frequency/ {print $3}' <<<"$stats")
echo "heard: ${length:-0} s, RMS ${rms:-0}, about ${frequency:-0} Hz"
awk -v l="${length:-0}" -v r="${rms:-0}" -v f="${frequency:-0}" 'BEGIN {
  ok = (l >= 2.5 && l <= 3.5 && r >= 0.25 && r <= 0.45 && f >= 980 && f <= 1020)
  if (!ok) { print "FAIL: the tone did not arrive as played (3 s, RMS 0.35, 1000 Hz)"; exit 1 }
  print "PASS"
}'
