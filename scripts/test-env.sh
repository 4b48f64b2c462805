#!/usr/bin/env bash
# Runs a command inside a private test world: its own settings and data folders, a virtual
# display (Xvfb), a session bus of its own (as a desktop has) and a sound server with one null
# sink "testsink" whose monitor can be recorded: PulseAudio, or PipeWire with its PulseAudio
# server when KORVEL_SOUND_SERVER=pipewire. KORVEL_SOUND_SERVER_PIDS names the server's
# processes. A JACK server runs on its dummy driver (48 kHz, 256 frames, four playback ports)
# under a name of this world's own, when jackd is installed; KORVEL_JACK_PID names it. Everything
# is stopped again when the command ends; its exit status is kept.
set -uo pipefail

T=$(mktemp -d /tmp/korvel-test.XXXXXX)
export KORVEL_TEST_ROOT=$T
export HOME=$T/home XDG_CONFIG_HOME=$T/config XDG_DATA_HOME=$T/data XDG_CACHE_HOME=$T/cache
export XDG_RUNTIME_DIR=$T/run PULSE_RUNTIME_PATH=$T/run/pulse PULSE_SERVER=unix:$T/run/pulse/native
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$PULSE_RUNTIME_PATH"
chmod 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT

# A free display number: another process may hold :99.
for n in $(seq 91 140); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then DISPLAY_NUMBER=$n; break; fi
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x900x24 -nolisten tcp >"$T/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$DISPLAY_NUMBER"

server_pids=()
if [ "${KORVEL_SOUND_SERVER:-pulseaudio}" != pipewire ]; then
  pulseaudio --daemonize=no --system=false -n --exit-idle-time=-1 --disallow-exit \
    --log-target=file:"$T/pulse.log" \
    -L "module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
    -L "module-null-sink sink_name=testsink norewinds=1 rate=48000 channels=2" \
    -L "module-always-sink" >/dev/null 2>&1 &
  server_pids+=($!)
fi

# Without a session bus, Qt's D-Bus client tries to launch one through X11 on every start and
# fails; a desktop always has one. PulseAudio, started before it, stays off it (its socket is
# not where the bus is looked for by default), which leaves the bus's sound server name to a
# test's own server.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$T/session-bus" \
  >"$T/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/session-bus"

if [ "${KORVEL_SOUND_SERVER:-pulseaudio}" = pipewire ]; then
  export XDG_STATE_HOME=$T/state
  for _ in $(seq 1 30); do [ -S "$T/session-bus" ] && break; sleep 0.1; done
  # PipeWire's PulseAudio server puts its socket at $XDG_RUNTIME_DIR/pulse/native, where
  # PULSE_SERVER above looks.
  pipewire >"$T/pipewire.log" 2>&1 &
  server_pids+=($!)
  sleep 0.3
  wireplumber >"$T/wireplumber.log" 2>&1 &
  server_pids+=($!)
  pipewire-pulse >"$T/pipewire-pulse.log" 2>&1 &
  server_pids+=($!)
fi
pids+=("${server_pids[@]}")
export KORVEL_SOUND_SERVER_PIDS="${server_pids[*]}"

# JACK clients here reach this world's server only, and never start one of their own. Without
# realtime scheduling: the dummy driver keeps time by sleeping, and root in CI may lack the right.
# Room for 32 ports keeps the server's shared memory small (over 100 MB at the default).
export JACK_DEFAULT_SERVER="korvel-test-${T##*.}" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export KORVEL_JACK_PID=""
if command -v jackd >/dev/null 2>&1; then
  jackd --port-max 32 --no-realtime -d dummy -r 48000 -p 256 -P 4 >"$T/jackd.log" 2>&1 &
  KORVEL_JACK_PID=$!
  pids+=("$KORVEL_JACK_PID")
fi
jack_ready() { [ -z "$KORVEL_JACK_PID" ] || jack_lsp >/dev/null 2>&1; }

for _ in $(seq 1 100); do
  if pactl info >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1 && [ -S "$T/session-bus" ] &&
    jack_ready; then
    break
  fi
  sleep 0.1
done
if [ "${KORVEL_SOUND_SERVER:-pulseaudio}" = pipewire ]; then
  pactl load-module module-null-sink sink_name=testsink rate=48000 channels=2 >/dev/null &&
    pactl set-default-sink testsink
fi
pactl info >/dev/null 2>&1 || echo "test-env: the sound server did not come up; sound tests will use the null output" >&2
jack_ready || echo "test-env: the JACK server did not come up; JACK tests will be skipped" >&2

"$@"
