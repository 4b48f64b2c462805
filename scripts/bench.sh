#!/usr/bin/env bash
# Runs every benchmark program of a build tree, then every bench/*.sh script, printing figures.
set -uo pipefail
BUILD_DIR=${1:-build/bench}
status=0
for program in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2 || status=1
done
for script in bench/*.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$script")"
  KORVEL_BINARY_DIR=$BUILD_DIR bash "$script" || status=1
done
# Most desktops now run PipeWire's PulseAudio server: the console's figures on it too.
echo "== console_cpu.sh on PipeWire"
KORVEL_SOUND_SERVER=pipewire KORVEL_BINARY_DIR=$BUILD_DIR bash scripts/test-env.sh \
  bash bench/console_cpu.sh || status=1
exit $status
