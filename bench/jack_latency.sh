#!/usr/bin/env bash
# Korvel on its own JACK client ([Audio] Device=jack), on the test world's JACK server (its dummy
# driver, 256 frames at 48 kHz, without realtime scheduling), with a song on each deck playing.
# Prints the delay from a Play command to its sound leaving JACK, beside console_cpu.sh's figure
# on the sound server: the longest wait for Korvel's next render (one period) plus the playback
# latency JACK reports for Korvel's master port (the periods queued before the device). Then,
# over one window, Korvel's and jackd's CPU shares of one core and the periods the server found
# Korvel late in. Prints nothing when no JACK server runs.
# Usage: bash scripts/test-env.sh bash bench/jack_latency.sh   (KORVEL_BINARY_DIR: build tree)
set -uo pipefail
BUILD=${KORVEL_BINARY_DIR:-build/bench}
KORVEL=$BUILD/src/korvel
WINDOW_SECONDS=${KORVEL_BENCH_WINDOW_SECONDS:-10}
if [ -z "${KORVEL_JACK_PID:-}" ] || ! jack_lsp >/dev/null 2>&1; then
  echo "jack_latency: no JACK server runs (scripts/test-env.sh starts one when jackd2 is installed)" >&2
  exit 0
fi
ROOT=$(mktemp -d /tmp/korvel-bench.XXXXXX)
export XDG_CONFIG_HOME=$ROOT/config XDG_DATA_HOME=$ROOT/data XDG_CACHE_HOME=$ROOT/cache
export QT_QPA_PLATFORM=xcb
KORVEL_PID=
cleanup() {
  if [ -n "$KORVEL_PID" ]; then
    kill -9 "$KORVEL_PID" 2>/dev/null
    wait "$KORVEL_PID" 2>/dev/null
  fi
  rm -rf "$ROOT"
}
trap cleanup EXIT
fail() { echo "jack_latency: $*" >&2; exit 1; }
source "$(dirname "$0")/two_decks.bash"

mkdir -p "$XDG_CONFIG_HOME/Korvel"
printf '[Audio]\nDevice=jack\n' >"$XDG_CONFIG_HOME/Korvel/Korvel.ini"
for deck in A B; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
    -ac 2 -b:a 128k "$ROOT/Bench - Song $deck.mp3" || fail "ffmpeg could not make the songs"
done
start_two_decks "$KORVEL" "$ROOT/Bench - Song A.mp3" "$ROOT/Bench - Song B.mp3"
for _ in $(seq 1 100); do
  jack_lsp korvel:master_l >/dev/null 2>&1 && break
  sleep 0.1
done
jack_lsp korvel:master_l >/dev/null 2>&1 || fail "Korvel's JACK ports did not come"
# The figures are of the console once both songs are analysed, as console_cpu.sh's.
for _ in $(seq 1 120); do
  [ "$(find "$ROOT/cache/Korvel/analysis" -type f ! -name "*.detail" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.5
done
play_both_decks
sleep 2

period=$(jack_bufsize | awk '{ print $1; exit }')
rate=$(jack_samplerate)
port_latency=$(jack_lsp -l korvel:master_l | awk '/playback latency/ { print $(NF - 2); exit }')
[ -n "$period" ] && [ -n "$rate" ] && [ -n "$port_latency" ] || fail "JACK told no latency"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
late_periods() { grep -c "client = korvel was not finished" "$KORVEL_TEST_ROOT/jackd.log"; }
share() {
  awk -v d="$1" -v t="$(getconf CLK_TCK)" -v s="$WINDOW_SECONDS" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}
korvel=$(cpu_ticks "$KORVEL_PID") server=$(cpu_ticks "$KORVEL_JACK_PID") late=$(late_periods)
sleep "$WINDOW_SECONDS"
korvel=$(($(cpu_ticks "$KORVEL_PID") - korvel)) server=$(($(cpu_ticks "$KORVEL_JACK_PID") - server))
late=$(($(late_periods) - late))
kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"
jack_lsp korvel:master_l >/dev/null 2>&1 || fail "Korvel left JACK while playing"

latency=$(awk -v p="$period" -v l="$port_latency" -v r="$rate" 'BEGIN { printf "%.1f", 1000 * (p + l) / r }')
echo "latency_play_to_sound_ms_jack: korvel $latency ms ($period frames a period, $port_latency frames queued, $rate Hz)"
echo "cpu_two_decks_playing_jack: korvel $(share "$korvel") %; jackd $(share "$server") %"
echo "late_periods_two_decks_jack: korvel $late in $WINDOW_SECONDS s"
