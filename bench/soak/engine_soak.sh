#!/usr/bin/env bash
# Soak run of the playback engine, not part of `make bench` or CI: two decks (1.16 with seeks and
# pitch moves, 0.84 looping) play for SECONDS (default 600) on the null output at 256-frame
# periods while another process keeps the other core busy. Prints late periods (the audio thread
# missed its deadline) and starved renders (sound not decoded in time); both should be 0.
# Usage: bash bench/soak/engine_soak.sh [SECONDS]   (after `make bench`; KORVEL_BINARY_DIR picks
# the build tree, build/bench by default)
set -euo pipefail
SECONDS_TO_RUN=${1:-600}
BUILD=${KORVEL_BINARY_DIR:-build/bench}
BUSY_PID=
trap '[ -n "$BUSY_PID" ] && kill "$BUSY_PID" 2>/dev/null || true' EXIT
# The other core busy: a spinning process pinned to core 1, the soak to core 0.
taskset -c 1 sh -c 'while :; do :; done' &
BUSY_PID=$!
cd "$BUILD"
taskset -c 0 ./bench/bench_engine_bench --soak "$SECONDS_TO_RUN"
