#!/usr/bin/env bash
# The sound device goes away while the engine plays a tone through it: a PulseAudio server of
# this test's own, spoken to directly (so the server every other test uses keeps its
# sink). The device is lost three ways: the only sink is unloaded (the stream fails; with
# another sink present PulseAudio moves the stream there instead, which is no loss), the server
# is killed (the connection breaks), the server is frozen (the device stops asking for sound and
# closing it hangs). Each time the engine must not hang or crash, must fall back to the null
# output and say so once, and positions and Timer events must go on; the test program
# (Output.SurvivesLosingTheDeviceForTheEndToEndTest) checks that and that its user-interface
# thread is never held up.
set -euo pipefail
BIN=${KORVEL_BINARY_DIR:?}
T=$(mktemp -d /tmp/korvel-engine-loss.XXXXXX)
PA_PID=
cleanup() {
  [ -n "$PA_PID" ] && kill -9 "$PA_PID" 2>/dev/null && wait "$PA_PID" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT

# A PulseAudio server like scripts/test-env.sh starts, in folders of its own; the arguments load
# more modules.
start_server() {
  export XDG_RUNTIME_DIR=$T/run PULSE_RUNTIME_PATH=$T/run/pulse PULSE_SERVER=unix:$T/run/pulse/native
  rm -rf "$XDG_RUNTIME_DIR"
  mkdir -p "$PULSE_RUNTIME_PATH"
  chmod 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"
  pulseaudio --daemonize=no --system=false -n --exit-idle-time=-1 --disallow-exit \
    --log-target=file:"$T/pulse.log" \
    -L "module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
    -L "module-null-sink sink_name=testsink norewinds=1 rate=48000 channels=2" \
    "$@" >/dev/null 2>&1 &
  PA_PID=$!
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: the test's PulseAudio server did not come up" >&2
  exit 1
}

unload_sink() {
  local module
  module=$(pactl list short modules | awk '/module-null-sink/ && /testsink/ {print $1; exit}')
  [ -n "$module" ] || { echo "FAIL: no null sink module to unload" >&2; exit 1; }
  pactl unload-module "$module"
}

kill_server() {
  kill -9 "$PA_PID"
  wait "$PA_PID" 2>/dev/null || true
  PA_PID=
}

# Frozen, not gone: the device blocks.
stop_server() {
  kill -STOP "$PA_PID"
}

# lose_device HOW: plays through the device, takes it away with HOW once the test program says
# it plays, and fails unless the test program passed.
lose_device() {
  local how=$1 ready=$T/ready-$1 log=$T/test-$1.log status=0
  echo "== losing the device: $how"
  start_server "${@:2}"
  KORVEL_E2E_LOSS_READY=$ready timeout 60 "$BIN/tests/korvel_engine_tests" \
    --gtest_filter=Output.SurvivesLosingTheDeviceForTheEndToEndTest >"$log" 2>&1 &
  local test_pid=$!
  for _ in $(seq 1 300); do
    [ -e "$ready" ] || ! kill -0 "$test_pid" 2>/dev/null && break
    sleep 0.1
  done
  [ -e "$ready" ] && "$how"
  wait "$test_pid" || status=$?
  grep -v -i -e jack -e 'cannot connect to server' "$log" || true
  [ "$status" -eq 0 ] && grep -q '^\[  PASSED  \] 1 test' "$log" && ! grep -q '^\[  SKIPPED \]' "$log" ||
    { echo "FAIL: the engine did not survive losing its device ($how), status $status" >&2; exit 1; }
  [ -z "$PA_PID" ] || kill_server
}

lose_device unload_sink
lose_device kill_server -L module-always-sink
lose_device stop_server
echo PASS
