#!/usr/bin/env bash
# What the console costs the machine: Korvel under the test display and null sink with two
# 10-minute songs loaded from the command line. Prints the whole process's CPU share of one core
# with both decks playing and with both stopped, and its resident memory while stopped; each the
# median of three 10-second windows.
# Usage: bash scripts/test-env.sh bash bench/console_cpu.sh   (KORVEL_BINARY_DIR: build tree)
set -uo pipefail
BUILD=${KORVEL_BINARY_DIR:-build/bench}
KORVEL=$BUILD/src/korvel
WINDOW_SECONDS=${KORVEL_BENCH_WINDOW_SECONDS:-10}
ROOT=$(mktemp -d /tmp/korvel-bench.XXXXXX)
export XDG_CONFIG_HOME=$ROOT/config XDG_DATA_HOME=$ROOT/data QT_QPA_PLATFORM=xcb
KORVEL_PID=
cleanup() {
  if [ -n "$KORVEL_PID" ]; then
    kill -9 "$KORVEL_PID" 2>/dev/null
    wait "$KORVEL_PID" 2>/dev/null
  fi
  rm -rf "$ROOT"
}
trap cleanup EXIT
fail() { echo "console_cpu: $*" >&2; exit 1; }

for deck in A B; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
    -ac 2 -b:a 128k "$ROOT/Bench - Song $deck.mp3" || fail "ffmpeg could not make the songs"
done

"$KORVEL" "/a $ROOT/Bench - Song A.mp3" >"$ROOT/korvel.log" 2>&1 &
KORVEL_PID=$!
WID=
for _ in $(seq 1 300); do
  WID=$(xdotool search --name '^Korvel$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { cat "$ROOT/korvel.log" >&2; fail "no Korvel window"; }
sleep 1
"$KORVEL" "/b $ROOT/Bench - Song B.mp3" >>"$ROOT/korvel.log" 2>&1 || fail "deck B was not handed over"
sleep 2

TICKS=$(getconf CLK_TCK)
# CPU time of the whole process (all threads), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$KORVEL_PID/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$KORVEL_PID/status"; }
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
# Three windows: their CPU shares in SHARES, the resident memory at each one's end in RSS_SEEN.
measure() {
  local before after
  SHARES=() RSS_SEEN=()
  for _ in 1 2 3; do
    before=$(cpu_ticks)
    sleep "$WINDOW_SECONDS"
    after=$(cpu_ticks)
    SHARES+=("$(awk -v d=$((after - before)) -v t="$TICKS" -v s="$WINDOW_SECONDS" \
      'BEGIN { printf "%.2f", 100 * d / t / s }')")
    RSS_SEEN+=("$(rss_mb)")
  done
}

kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"
measure
idle=("${SHARES[@]}") idle_rss=("${RSS_SEEN[@]}")
xdotool mousemove --window "$WID" 111 208 click 1   # deck A: Play
xdotool mousemove --window "$WID" 443 208 click 1   # deck B: Play
xdotool mousemove --window "$WID" 300 120           # the pointer rests on the deck, off the pictures
sleep 1
measure
playing=("${SHARES[@]}")
kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"

echo "cpu_two_decks_playing: korvel $(median "${playing[@]}") %"
echo "cpu_idle_loaded: korvel $(median "${idle[@]}") %"
echo "memory_idle: korvel $(median "${idle_rss[@]}") MB"
