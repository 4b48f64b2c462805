#!/usr/bin/env bash
# A second Korvel hands over and stores nothing; SIGTERM saves the settings like the close button.
set -uo pipefail
source "$(dirname "$0")/common.bash"

start_korvel
wait_for_window

# The second instance ends at once and writes nothing: the first has not saved yet either.
timeout 20 "$KORVEL" /no/such/file.mp3 >"$E2E_ROOT/second.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$E2E_ROOT/second.log" >&2; fail "second instance exited with $status"; }
[ ! -e "$SETTINGS_FILE" ] || fail "the second instance wrote $SETTINGS_FILE"
[ ! -e "$XDG_DATA_HOME/Korvel/kvldpl.dat" ] || fail "the second instance wrote the playlist"
kill -0 "$KORVEL_PID" 2>/dev/null || fail "the running Korvel went away"

# Polite termination runs the whole shutdown and exits 0.
stop_korvel
for key in VolLock VolA VolB Player1TimeMode Player2TimeMode; do
  grep -q "^$key=" "$SETTINGS_FILE" || fail "$key was not saved"
done
grep -q '^VolA=3000' "$SETTINGS_FILE" || fail "VolA was not the slider's position"
echo "instance and shutdown: ok"
