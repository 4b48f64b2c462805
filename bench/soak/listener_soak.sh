#!/usr/bin/env bash
# Soak run as a listener hears it, not part of `make bench` or CI: Korvel plays two 10-minute
# tones on both decks into the test world's null sink (scripts/test-env.sh) for SECONDS (default
# 600) while another process keeps the other core busy, and the sink's monitor is recorded. A
# gap is a run of at least 16 frames of exact silence in the recording, which two sine tones
# never give; the script prints how many there were (it should be 0), how many of them were
# dropouts longer than 5 ms, and the longest silent run.
# Usage: bash scripts/test-env.sh bash bench/soak/listener_soak.sh [SECONDS]
#        (KORVEL_SOAK_BUFFER_MS: another output buffer than the default)
#        (KORVEL_SOAK_BUSY=0: the other core is left idle)
#        (KORVEL_SOAK_ANALYSE=N: N more five-minute songs go to the playlist once both decks
#         play, so the background analysis works through them during the soak)
#        (KORVEL_BINARY_DIR: a Release build tree, build/release by default)
set -uo pipefail
SECONDS_TO_RUN=${1:-600}
BUILD=${KORVEL_BINARY_DIR:-build/release}
ROOT=$(mktemp -d /tmp/korvel-soak.XXXXXX)
export XDG_CONFIG_HOME=$ROOT/config XDG_DATA_HOME=$ROOT/data XDG_CACHE_HOME=$ROOT/cache
export QT_QPA_PLATFORM=xcb
KORVEL_PID=''
BUSY_PID=''
REC_PID=''
cleanup() {
  for pid in "$REC_PID" "$BUSY_PID" "$KORVEL_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$ROOT"
}
trap cleanup EXIT
fail() { echo "listener_soak: $*" >&2; exit 1; }
source "$(dirname "$0")/../two_decks.bash"

# KORVEL_SOAK_BUFFER_MS tries another output buffer than the default.
if [ -n "${KORVEL_SOAK_BUFFER_MS:-}" ]; then
  mkdir -p "$XDG_CONFIG_HOME/Korvel"
  printf '[Audio]\nBufferMs=%s\n' "$KORVEL_SOAK_BUFFER_MS" >"$XDG_CONFIG_HOME/Korvel/Korvel.ini"
fi
length=$((SECONDS_TO_RUN + 60))
for hz in 440 550; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=$hz:sample_rate=44100:duration=$length" \
    -ac 2 -b:a 128k "$ROOT/Soak $hz.mp3" || fail "ffmpeg could not make the songs"
done
start_two_decks "$BUILD/src/korvel" "$ROOT/Soak 440.mp3" "$ROOT/Soak 550.mp3"
play_both_decks
sleep 2
if [ "${KORVEL_SOAK_ANALYSE:-0}" -gt 0 ]; then
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=300" \
    -ac 2 "$ROOT/Analyse.wav" || fail "ffmpeg could not make the songs to analyse"
  # Each name is a song of its own to the analysis; links cost no space.
  for n in $(seq 1 "$KORVEL_SOAK_ANALYSE"); do
    ln "$ROOT/Analyse.wav" "$ROOT/Analyse $n.wav"
    "$BUILD/src/korvel" "$ROOT/Analyse $n.wav" >>"$ROOT/korvel.log" 2>&1 || fail "song $n was not added"
  done
fi

# The other core is kept busy unless KORVEL_SOAK_BUSY=0.
BUSY=${KORVEL_SOAK_BUSY:-1}
if [ "$BUSY" = 1 ]; then
  taskset -c 1 sh -c 'while :; do :; done' &
  BUSY_PID=$!
fi
parec -d testsink.monitor --format=float32le --channels=2 --rate=48000 --raw "$ROOT/heard.raw" &
REC_PID=$!
sleep "$SECONDS_TO_RUN"
kill -INT "$REC_PID"
wait "$REC_PID" 2>/dev/null
REC_PID=
kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"
if [ "${KORVEL_SOAK_ANALYSE:-0}" -gt 0 ]; then
  echo "listener_soak: $(find "$ROOT/cache/Korvel/analysis" -type f ! -name "*.detail" | wc -l) songs analysed meanwhile"
fi

python3 - "$ROOT/heard.raw" "$BUSY" <<'PY'
import sys
frame = 2 * 4  # a stereo frame of float32
data = open(sys.argv[1], "rb").read()
# The recording starts and ends where parec did; only the part between the first and the last
# sound counts. Runs of exact silence are found a frame at a time: two sine tones never give one.
start = len(data) - len(data.lstrip(b"\x00"))
start -= start % frame
body = data[start:len(data.rstrip(b"\x00"))]
silence = bytes(16 * frame)
gaps = dropouts = longest = 0
at = body.find(silence)
while at != -1:
    at -= at % frame
    end = at
    while end < len(body) and body[end:end + frame] == bytes(frame):
        end += frame
    frames = (end - at) // frame
    if frames >= 16:
        gaps += 1
        dropouts += frames >= 240  # 5 ms at 48 kHz
        longest = max(longest, frames)
    at = body.find(silence, max(end, at + frame))
busy = "" if sys.argv[2] == "1" else "_idle"
seconds = len(data) / (48000 * frame)
print(f"listener_gaps{busy}: korvel {gaps} gaps in {seconds:.0f} s")
print(f"listener_dropouts_over_5ms{busy}: korvel {dropouts} dropouts")
print(f"listener_longest_silence{busy}: korvel {longest / 48:.1f} ms")
PY