#!/usr/bin/env bash
# The drawn cursor under a virtual X server: it appears where the pointer is and follows it; a key press
# switches to key mode and the cursor goes; moving the mouse brings it back; a pointer that leaves the window
# takes the cursor with it.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# A plain background (48, 96, 160) so that the cursor's pale arrow stands out.
picture "$art/BG.wip" -size 800x600 xc:'rgb(48,96,160)'
make_chip "$art/BG.wip"  # with the cursor sheet and mask
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb
xdotool mousemove 0 0

# scene WINDOW X Y: the pixel is the background's colour; arrow WINDOW X Y: it is the arrow's pale inside.
scene() { [ "$(pixel "$1" "$2" "$3")" = "48 96 160" ]; }
arrow() {
  local p
  p=$(pixel "$1" "$2" "$3") || return 1
  set -- $p
  [ "${1:-0}" -ge 200 ] && [ "${2:-0}" -ge 200 ] && [ "${3:-0}" -ge 180 ]
}

(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/run.out"
win=$WIN
wait_for 10 scene "$win" 300 300 || fail "no background: $(pixel "$win" 300 300)"

# The cursor's point is the pointer: the arrow's inside lies just right of and below it.
xdotool mousemove --window "$win" 400 300
wait_for 5 arrow "$win" 403 308 || fail "no cursor at the pointer: $(pixel "$win" 403 308)"
scene "$win" 399 299 || fail "the cursor reaches above-left of its point: $(pixel "$win" 399 299)"
scene "$win" 425 305 || fail "the cursor is not an arrow: $(pixel "$win" 425 305)"

# It follows the pointer, and the old place shows the scene again.
xdotool mousemove --window "$win" 150 120
wait_for 5 arrow "$win" 153 128 || fail "the cursor did not follow: $(pixel "$win" 153 128)"
wait_for 5 scene "$win" 403 308 || fail "the old cursor stayed: $(pixel "$win" 403 308)"

# A key press reaches the game: key mode, and the drawn cursor goes.
focus_window "$win" || fail "the window did not take the focus"
xdotool key --window "$win" Tab
wait_for 5 scene "$win" 153 128 || fail "a key press left the cursor: $(pixel "$win" 153 128)"
# Moving the mouse brings it back where the pointer now is.
xdotool mousemove --window "$win" 250 200
wait_for 5 arrow "$win" 253 208 || fail "mouse motion did not bring the cursor back: $(pixel "$win" 253 208)"

# The pointer far outside the window: the window keeps no cursor.
xdotool mousemove 1279 1023
wait_for 5 scene "$win" 253 208 || fail "the cursor stayed after the pointer left: $(pixel "$win" 253 208)"
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$TMP/run.out")"

kill -TERM "$pid"
wait_exit "$pid" 10 || fail "SIGTERM did not close the program"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: $(cat "$TMP/run.out")"
echo "ok"
