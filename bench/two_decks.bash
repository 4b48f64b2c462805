# Korvel with a song on each deck, for the benchmarks that watch it play; sourced, not run.
# shellcheck shell=bash
# The caller sets ROOT (a scratch folder) and defines fail; it reads KORVEL_PID and WID.
# shellcheck disable=SC2034

# start_two_decks KORVEL SONG_A SONG_B: starts Korvel with SONG_A on deck A, waits for its window
# and hands SONG_B to deck B through the running instance; sets KORVEL_PID and WID.
start_two_decks() {
  "$1" "/a $2" >"$ROOT/korvel.log" 2>&1 &
  KORVEL_PID=$!
  WID=
  for _ in $(seq 1 300); do
    WID=$(xdotool search --name '^Korvel$' 2>/dev/null | head -1)
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || { cat "$ROOT/korvel.log" >&2; fail "no Korvel window"; }
  sleep 1
  "$1" "/b $3" >>"$ROOT/korvel.log" 2>&1 || fail "deck B was not handed over"
  sleep 2
}

# console_key KEY: presses a key on the console (xdotool's name for it, e.g. F5).
console_key() {
  xdotool windowfocus --sync "$WID" key "$1"
}

# Clicks both decks' Play and rests the pointer on the deck, off the pictures.
play_both_decks() {
  xdotool mousemove --window "$WID" 111 208 click 1   # deck A: Play
  xdotool mousemove --window "$WID" 443 208 click 1   # deck B: Play
  xdotool mousemove --window "$WID" 300 120
}
