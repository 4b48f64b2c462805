# Helpers for the scripted end-to-end tests; sourced, not run.
# shellcheck shell=bash
# Each test gets private settings, data and runtime folders under one temporary folder.

KORVEL=${KORVEL_BINARY_DIR:?}/src/korvel
E2E_ROOT=$(mktemp -d /tmp/korvel-e2e.XXXXXX)
export XDG_CONFIG_HOME=$E2E_ROOT/config XDG_DATA_HOME=$E2E_ROOT/data XDG_RUNTIME_DIR=$E2E_ROOT/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The settings file of the Korvel a test starts, for the tests that read or seed it.
export SETTINGS_FILE=$XDG_CONFIG_HOME/Korvel/Korvel.ini

e2e_cleanup() {
  [ -n "${KORVEL_PID:-}" ] && kill -9 "$KORVEL_PID" 2>/dev/null
  rm -rf "$E2E_ROOT"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to $2 seconds (default 20) for a command to succeed.
wait_until() {
  local condition=$1 limit=${2:-20}
  for _ in $(seq 1 $((limit * 10))); do
    eval "$condition" && return 0
    sleep 0.1
  done
  return 1
}

# make_tone_mp3 PATH HZ SECONDS: a stereo sine at 0.9 of full scale, as a 192 kb/s MP3.
make_tone_mp3() {
  mkdir -p "$(dirname "$1")"
  ffmpeg -hide_banner -loglevel error -f lavfi \
    -i "aevalsrc=0.9*sin(2*PI*$2*t)|0.9*sin(2*PI*$2*t):s=48000:d=$3" -b:a 192k "$1" ||
    fail "ffmpeg could not make $1"
}

# Starts Korvel in the background with the given arguments; sets KORVEL_PID.
start_korvel() {
  "$KORVEL" "$@" >"$E2E_ROOT/korvel.log" 2>&1 &
  KORVEL_PID=$!
}

# Ends Korvel with SIGTERM, which runs the whole shutdown, and fails unless it exits with 0.
stop_korvel() {
  kill -TERM "$KORVEL_PID"
  wait_until '! kill -0 $KORVEL_PID 2>/dev/null' 30 || fail "Korvel did not end on SIGTERM"
  wait "$KORVEL_PID"
  local status=$?
  KORVEL_PID=
  [ $status -eq 0 ] || { cat "$E2E_ROOT/korvel.log" >&2; fail "Korvel exited with $status on SIGTERM"; }
}

korvel_window() { xdotool search --name '^Korvel$' 2>/dev/null | head -1; }

# Starts Korvel with the given arguments and waits for its window; sets KORVEL_PID and WID.
start_korvel_shown() {
  start_korvel "$@"
  wait_for_window
  WID=$(korvel_window)
}

# Clicks deck A's Play/Pause picture.
click_play_a() { xdotool mousemove --window "$WID" 111 208 click 1; }

# Korvel has finished starting once its start-up tick has run; the status text then clears.
wait_for_window() {
  wait_until '[ -n "$(korvel_window)" ]' 30 || { cat "$E2E_ROOT/korvel.log" >&2; fail "no Korvel window"; }
  sleep 1
}
