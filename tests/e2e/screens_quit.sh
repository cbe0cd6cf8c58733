#!/usr/bin/env bash
# Quitting through the right-click menu and the yes/no dialog, by keys: Tab opens the menu over a waiting
# message, Down then Right to the last item (quit) and Return ask the question; Escape answers no and the game
# runs on; asked again, Return takes the preselected yes and the program ends by itself with exit code 0.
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
  MSG 1, 0, "Quit from the menu."
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb
xdotool mousemove 0 0
start_game 32
sleep 1.5
focus_window "$WIN"
# ask WINDOW: the menu, its quit item, and the quit question; each step after the slide or zoom has ended.
ask() {
  xdotool key --window "$1" Tab
  sleep 1
  xdotool key --window "$1" Down
  for i in 1 2 3 4 5 6; do xdotool key --window "$1" Right; sleep 0.1; done
  xdotool key --window "$1" Return
  sleep 1
}
ask "$WIN"
xdotool key --window "$WIN" Escape
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the game ended on \"no\": $(cat "$TMP/run32.out")"
ask "$WIN"
xdotool key --window "$WIN" Return
wait_exit "$PID" 10 || fail "the game did not end on \"yes\""
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after \"yes\": $(cat "$TMP/run32.out")"
echo "quit through the menu: ok"
