# Recording what the test PulseAudio server's null sink plays, and judging it; sourced, not run.
# The sink "testsink" and the server are started by scripts/test-env.sh.

REC_PID=

# Starts recording the sink's monitor into a WAV file.
record_start() {
  pactl info >/dev/null 2>&1 || { echo "FAIL: no PulseAudio server (scripts/test-env.sh starts one)" >&2; exit 1; }
  parec -d testsink.monitor --latency-msec=20 --file-format=wav "$1" &
  REC_PID=$!
  sleep 0.5
}

# Stops it; SIGINT lets parec write out what it still holds.
record_stop() {
  [ -n "$REC_PID" ] || return 0
  kill -INT "$REC_PID" 2>/dev/null
  wait "$REC_PID" 2>/dev/null
  REC_PID=
}

# expect_heard FILE SILENCE_THRESHOLD MIN_S MAX_S MIN_RMS MAX_RMS MIN_HZ MAX_HZ
# Measures only the part where sound was heard (leading and trailing silence trimmed) and fails
# unless its length, level and rough frequency lie in the given ranges.
expect_heard() {
  local file=$1 threshold=$2 stats length rms frequency
  stats=$(sox "$file" -n remix 1 silence 1 0.05 "$threshold" reverse silence 1 0.05 "$threshold" reverse stat 2>&1)
  length=$(awk '/Length \(seconds\)/ {print $3}' <<<"$stats")
  rms=$(awk '/RMS +amplitude/ {print $3}' <<<"$stats")
  frequency=$(awk '/Rough +frequency/ {print $3}' <<<"$stats")
  echo "heard: ${length:-0} s, RMS ${rms:-0}, about ${frequency:-0} Hz"
  awk -v l="${length:-0}" -v r="${rms:-0}" -v f="${frequency:-0}" \
      -v l0="$3" -v l1="$4" -v r0="$5" -v r1="$6" -v f0="$7" -v f1="$8" 'BEGIN {
    if (!(l >= l0 && l <= l1 && r >= r0 && r <= r1 && f >= f0 && f <= f1)) {
      printf "FAIL: expected %s-%s s at RMS %s-%s and %s-%s Hz\n", l0, l1, r0, r1, f0, f1
      exit 1
    }
  }'
}

# band_rms FILE CHANNEL LOW_HZ HIGH_HZ: the RMS of one channel of a recording within a band of
# frequencies, over the part where that channel was heard.
band_rms() {
  sox "$1" -n remix "$2" silence 1 0.05 0.5% reverse silence 1 0.05 0.5% reverse sinc "$3-$4" \
    stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}

# expect_band FILE CHANNEL LOW_HZ HIGH_HZ MIN_RMS MAX_RMS: fails unless that band's RMS lies in
# the range.
expect_band() {
  local rms
  rms=$(band_rms "$1" "$2" "$3" "$4")
  echo "channel $2, $3-$4 Hz: RMS ${rms:-none}"
  awk -v r="${rms:-0}" -v r0="$5" -v r1="$6" 'BEGIN { exit !(r >= r0 && r <= r1) }' ||
    { echo "FAIL: expected RMS $5-$6 on channel $2 between $3 and $4 Hz" >&2; return 1; }
}
