#!/usr/bin/env bash
# What the console costs the machine: Korvel under the test display and null sink with two
# 10-minute songs loaded from the command line. Prints the whole process's CPU share of one core
# with both decks playing (the lower panel closed; then the mixer panel open with the decks'
# detail waveforms scrolling in it, and again with them hidden by their key, F4) and with both
# stopped, and its resident memory while stopped; with both
# decks playing also the sound server's share and the sum of Korvel's, the server's and the X
# server's; each the median of three 10-second windows. With both stopped also how often its
# user-interface thread wakes (its context switches a second, the median of the same windows) and,
# over one more window, how many calls on files the whole process makes (with strace, if there). Last, the delay from a Play command to its
# sound leaving the server: the longest wait for Korvel's next render (one request of the stream)
# plus the stream's latency as the server reports it (its queue and the sink's buffer).
# Usage: bash scripts/test-env.sh bash bench/console_cpu.sh   (KORVEL_BINARY_DIR: build tree)
set -uo pipefail
BUILD=${KORVEL_BINARY_DIR:-build/bench}
KORVEL=$BUILD/src/korvel
WINDOW_SECONDS=${KORVEL_BENCH_WINDOW_SECONDS:-10}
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
fail() { echo "console_cpu: $*" >&2; exit 1; }
source "$(dirname "$0")/two_decks.bash"

for deck in A B; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
    -ac 2 -b:a 128k "$ROOT/Bench - Song $deck.mp3" || fail "ffmpeg could not make the songs"
done

start_two_decks "$KORVEL" "$ROOT/Bench - Song A.mp3" "$ROOT/Bench - Song B.mp3"

TICKS=$(getconf CLK_TCK)
# The test world's sound server and X server (scripts/test-env.sh starts both); the figures
# measured on PipeWire carry its name.
read -r -a SERVER_PIDS <<<"${KORVEL_SOUND_SERVER_PIDS:-}"
X_PID=$(pgrep -f "^Xvfb $DISPLAY " | head -1)
ON=
[ "${KORVEL_SOUND_SERVER:-pulseaudio}" = pipewire ] && ON=_pipewire
# CPU time of whole processes (all threads), in clock ticks; 0 for none.
cpu_ticks() {
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$KORVEL_PID/status"; }
# Context switches of the user-interface thread (the main thread: its id is the process's), each
# a wake-up: a sleep it went into and came out of, or a turn it lost.
ui_switches() {
  awk '/^(non)?voluntary_ctxt_switches:/ { total += $2 } END { print total + 0 }' \
    "/proc/$KORVEL_PID/task/$KORVEL_PID/status" 2>/dev/null || echo 0
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
# Each of Korvel's threads as "group ticks voluntary-switches": the group is the user-interface
# thread (the main thread), the render thread (korvel-audio), the loaders (decoding), the
# analysis, or the others (Qt's, the sound server client's, the reaper, tags). The name in
# /proc/.../stat may hold spaces: the fields are counted after its closing parenthesis.
thread_lines() {
  local task tid name
  for task in /proc/"$KORVEL_PID"/task/*; do
    tid=${task##*/}
    name=$(cat "$task/comm" 2>/dev/null) || continue
    case "$tid:$name" in
      "$KORVEL_PID":*) name=ui ;;
      *:korvel-audio) name=render ;;
      *:korvel-loader) name=loaders ;;
      *:korvel-analysis) name=analysis ;;
      *) name=others ;;
    esac
    printf '%s %s %s\n' "$name" \
      "$(sed 's/.*) //' "$task/stat" 2>/dev/null | awk '{ print $12 + $13 }')" \
      "$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$task/status" 2>/dev/null)"
  done
}
# The ticks and switches of each group between two thread_lines snapshots, as
# "group share-percent switches-a-second"; a thread that ended or began counts what it was seen.
thread_shares() {
  awk -v t="$TICKS" -v s="$WINDOW_SECONDS" '
    FNR == NR { ticks0[$1] += $2; switches0[$1] += $3; next }
    { ticks1[$1] += $2; switches1[$1] += $3 }
    END {
      split("render ui loaders analysis others", groups, " ")
      for (i = 1; i <= 5; i++) {
        g = groups[i]
        d = ticks1[g] - ticks0[g]; if (d < 0) d = 0
        w = switches1[g] - switches0[g]; if (w < 0) w = 0
        printf "%s %.2f %.1f\n", g, 100 * d / t / s, w / s
      }
    }' "$1" "$2"
}
share() { awk -v d="$1" -v t="$TICKS" -v s="$WINDOW_SECONDS" 'BEGIN { printf "%.2f", 100 * d / t / s }'; }
# Three windows: Korvel's CPU shares in SHARES, the server's in SERVER_SHARES, the three
# processes' together in SYSTEM_SHARES, the resident memory at each one's end in RSS_SEEN, the
# user-interface thread's wake-ups a second in WAKEUPS, each thread group's share and voluntary
# switches a second in THREADS (one block of thread_shares lines a window).
measure() {
  local korvel server x switches
  SHARES=() SERVER_SHARES=() SYSTEM_SHARES=() RSS_SEEN=() WAKEUPS=() THREADS=()
  for _ in 1 2 3; do
    korvel=$(cpu_ticks "$KORVEL_PID") server=$(cpu_ticks "${SERVER_PIDS[@]}") x=$(cpu_ticks "$X_PID")
    switches=$(ui_switches)
    thread_lines >"$ROOT/threads-before"
    sleep "$WINDOW_SECONDS"
    thread_lines >"$ROOT/threads-after"
    THREADS+=("$(thread_shares "$ROOT/threads-before" "$ROOT/threads-after")")
    switches=$(($(ui_switches) - switches))
    korvel=$(($(cpu_ticks "$KORVEL_PID") - korvel))
    server=$(($(cpu_ticks "${SERVER_PIDS[@]}") - server))
    x=$(($(cpu_ticks "$X_PID") - x))
    SHARES+=("$(share "$korvel")")
    SERVER_SHARES+=("$(share "$server")")
    SYSTEM_SHARES+=("$(share $((korvel + server + x)))")
    RSS_SEEN+=("$(rss_mb)")
    WAKEUPS+=("$(awk -v n="$switches" -v s="$WINDOW_SECONDS" 'BEGIN { printf "%.1f", n / s }')")
  done
}
# Calls on files (open, stat, mkdir, rename, unlink, …) of every thread of Korvel's over one
# window, as strace sees them; nothing when strace is missing or may not attach. strace stops
# every call of the threads it watches, so this window is kept apart from the measured ones.
FILE_CALLS_LOG=$ROOT/file-calls.log
idle_file_calls() {
  command -v strace >/dev/null || return 0
  timeout -s INT "$WINDOW_SECONDS" strace -f -qq -e trace=%file -o "$FILE_CALLS_LOG" \
    -p "$KORVEL_PID" 2>/dev/null
  # Only a strace that watched the whole window (and was stopped at its end) counts.
  [ $? -eq 124 ] || return 0
  # A call cut by another thread's shows twice (unfinished, then resumed): its first line counts.
  grep -Ec '^[0-9]+ +[a-z0-9_]+\(' "$FILE_CALLS_LOG"
}
# Korvel's stream as the server sees it: "BUFFER SINK" latencies in microseconds.
stream_latency_us() {
  pactl list sink-inputs | awk '/application.name = "Korvel"/ { found = 1 }
    /Buffer Latency:/ { buffer = $3 } /Sink Latency:/ { sink = $3 }
    END { if (found) print buffer, sink }'
}

# The sound server's share while a trivial client (pacat) plays a tone at Korvel's default
# latency, Korvel's decks standing: what any player at that latency costs the server, beside what
# Korvel's stream costs it. Empty when pacat is missing.
pacat_server_share() {
  command -v pacat >/dev/null || return 0
  ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -ac 2 -f s16le - 2>/dev/null | pacat --latency-msec=50 --rate=48000 --channels=2 \
    --format=s16le 2>/dev/null &
  local player=$! shares=() server
  sleep 1
  for _ in 1 2 3; do
    server=$(cpu_ticks "${SERVER_PIDS[@]}")
    sleep "$WINDOW_SECONDS"
    shares+=("$(share $(($(cpu_ticks "${SERVER_PIDS[@]}") - server)))")
  done
  pkill -P $$ ffmpeg 2>/dev/null
  kill "$player" 2>/dev/null
  wait "$player" 2>/dev/null
  median "${shares[@]}"
}

kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"
# The figures are of the console as it is once both songs are analysed: the background analysis
# done, their waveforms drawn behind the decks' progress.
for _ in $(seq 1 120); do
  [ "$(find "$ROOT/cache/Korvel/analysis" -type f ! -name "*.detail" 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.5
done
measure
idle=("${SHARES[@]}") idle_rss=("${RSS_SEEN[@]}") idle_wakeups=("${WAKEUPS[@]}")
file_calls=$(idle_file_calls)
play_both_decks
sleep 1
measure
playing=("${SHARES[@]}") playing_threads=("${THREADS[@]}")
playing_server=("${SERVER_SHARES[@]}") playing_system=("${SYSTEM_SHARES[@]}")
# The mixer panel open, where the decks' detail waveforms show; then the same with them hidden.
console_key F5
sleep 1
measure
playing_detail=("${SHARES[@]}")
console_key F4
sleep 1
measure
playing_no_detail=("${SHARES[@]}")
console_key F4
console_key F5
kill -0 "$KORVEL_PID" 2>/dev/null || fail "Korvel ended"

# A command waits at most one request for its render, whose first sample then plays after the
# rest of the queue: at most the whole queue plus the sink's buffer. The queue is full just after
# a request is answered, so the longest of ten readings stands for it.
latencies=()
for _ in 1 2 3; do
  worst=0
  for _ in $(seq 1 10); do
    read -r buffer_us sink_us < <(stream_latency_us)
    [ -n "${buffer_us:-}" ] || fail "the sound server shows no stream of Korvel's"
    worst=$(awk -v w="$worst" -v b="$buffer_us" -v s="$sink_us" 'BEGIN { print (b + s > w ? b + s : w) }')
    sleep 0.07
  done
  latencies+=("$(awk -v w="$worst" 'BEGIN { printf "%.1f", w / 1000 }')")
done

play_both_decks  # both decks stand again: the server serves pacat alone
sleep 2
pacat_share=$(pacat_server_share)

echo "cpu_two_decks_playing$ON: korvel $(median "${playing[@]}") %"
echo "cpu_two_decks_playing_mixer_detail$ON: korvel $(median "${playing_detail[@]}") %"
echo "cpu_two_decks_playing_mixer_no_detail$ON: korvel $(median "${playing_no_detail[@]}") %"
# Each group's share and the render and user-interface threads' wake-ups, medians of the windows.
for group in render ui loaders analysis others; do
  mapfile -t seen < <(printf '%s\n' "${playing_threads[@]}" | awk -v g="$group" '$1 == g { print $2 }')
  echo "cpu_two_decks_thread_$group$ON: korvel $(median "${seen[@]}") %"
done
for group in render ui; do
  mapfile -t seen < <(printf '%s\n' "${playing_threads[@]}" | awk -v g="$group" '$1 == g { print $3 }')
  echo "wakeups_two_decks_$group$ON: korvel $(median "${seen[@]}") /s"
done
server_share=$(median "${playing_server[@]}")
if [ -n "$pacat_share" ]; then
  ratio=$(awk -v k="$server_share" -v p="$pacat_share" 'BEGIN { printf "%.2f", (k > 0 ? p / k : 0) }')
  echo "cpu_sound_server_two_decks$ON: korvel $server_share %; pacat $pacat_share %; ratio $ratio"
else
  echo "cpu_sound_server_two_decks$ON: korvel $server_share %"
fi
echo "cpu_system_two_decks$ON: korvel $(median "${playing_system[@]}") %"
latency=$(median "${latencies[@]}")
if [ "$latency" != 0.0 ]; then
  echo "latency_play_to_sound_ms$ON: korvel $latency ms"
else
  echo "console_cpu: the sound server reports no stream latency" >&2  # PipeWire's does not
fi
# The rest is the same on either server.
[ -z "$ON" ] || exit 0
echo "cpu_idle_loaded: korvel $(median "${idle[@]}") %"
echo "memory_idle: korvel $(median "${idle_rss[@]}") MB"
echo "idle_wakeups_per_second: korvel $(median "${idle_wakeups[@]}") /s"
if [ -n "$file_calls" ]; then
  echo "idle_file_calls: korvel $file_calls calls"
else
  echo "console_cpu: strace is missing or may not attach; no file calls counted" >&2
fi
