#!/usr/bin/env bash
# Reading back: after three messages the wheel turned away from the player opens the backlog over the game
# (the page's background replaces the scene), a right click closes it and the scene is back; the Left key opens
# it again and Escape closes it.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/BG.wip" -size 800x600 'xc:rgb(40,90,140)'
make_chip "$art/BG.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
  MSG 1, 0, "The first line to read back."
  MSG_NAMED 2, 4, 0, "Alder", "The second, with a name."
  MSG 3, 0, "The third. Turn the wheel up to read them again."
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb
xdotool mousemove 0 0
start_game 32
focus_window "$WIN"
scene() { near "$WIN" 100 100 40 90 140; }
page() { near "$WIN" 100 100 16 20 44; }
wait_for 10 scene || fail "the scene did not show: $(pixel "$WIN" 100 100)"
# Each message is typed out whole before Return releases it; the third one waits.
for i in 1 2; do sleep 2; xdotool key --window "$WIN" Return; done
sleep 2
scene || fail "the scene is not on show under the last message: $(pixel "$WIN" 100 100)"

# The pointer comes in and rests (mouse mode), then the wheel turns away from the player.
xdotool mousemove --window "$WIN" 400 300
sleep 0.4
xdotool click 4
wait_for 5 page || fail "the wheel did not open the backlog: $(pixel "$WIN" 100 100)"
sleep 0.6
page || fail "the backlog did not stay open: $(pixel "$WIN" 100 100)"
xdotool click 3
wait_for 5 scene || fail "a right click did not close the backlog: $(pixel "$WIN" 100 100)"

# The keys: Left opens, Escape closes.
sleep 0.5
xdotool key --window "$WIN" Left
wait_for 5 page || fail "Left did not open the backlog: $(pixel "$WIN" 100 100)"
sleep 0.6
xdotool key --window "$WIN" Escape
wait_for 5 scene || fail "Escape did not close the backlog: $(pixel "$WIN" 100 100)"
kill -0 "$PID" 2>/dev/null || fail "the game ended: $(cat "$TMP/run32.out")"
echo "backlog: ok"
