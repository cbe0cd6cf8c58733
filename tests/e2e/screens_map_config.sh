#!/usr/bin/env bash
# A region map and the configuration screen, driven by the pointer. The script loads the sample's map of three
# places (sampleart's smap.tbl) and reads it every frame; a click on the second place makes the script show a
# green scene, which only its variable for place 2 leads to. Then the configuration screen opens; a click on the
# fastest message speed and one on the close cell, and the settings file the program writes at its end holds
# the new speed.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/BG.wip" -size 800x600 'xc:rgb(40,90,140)'
picture "$art/RED.wip" -size 800x600 'xc:rgb(200,40,40)'
picture "$art/GREEN.wip" -size 800x600 'xc:rgb(40,200,40)'
picture "$art/YELLOW.wip" -size 800x600 'xc:rgb(220,220,40)'
make_chip "$art/BG.wip" "$art/RED.wip" "$art/GREEN.wip" "$art/YELLOW.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
  VAR 1, 500, 0, 1
  VAR 1, 501, 0, 1
  VAR 1, 502, 0, 1
  REGION_LOAD "smap"
pick:
  REGION_READ 510, 511
  IF 510 == 1, pick
  IF 511 != 0, pick
  REGION_CLEAR
  IF 511 == 1, two
  BG_LOAD 0, 0, 0, 0, "red"
  GOTO shown
two:
  IF 511 == 2, three
  BG_LOAD 0, 0, 0, 0, "green"
  GOTO shown
three:
  BG_LOAD 0, 0, 0, 0, "yellow"
shown:
  TRANSITION 0, 0
  TIMER_START 15
  WAIT
  CONFIG_SCREEN
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"
grep -q '^"MsgSpeed"=dword:00000001' "$REG" || fail "the sample's settings do not start at speed 1"

start_xvfb
xdotool mousemove 0 0
start_game 32
wait_for 10 near "$WIN" 700 50 40 90 140 || fail "the map's scene did not show: $(cat "$TMP/run32.out")"
# The second place spans (320, 110)-(500, 250) of the frame.
xdotool mousemove --window "$WIN" 400 150
sleep 0.3
xdotool mousemove --window "$WIN" 410 180
sleep 0.3
xdotool click --window "$WIN" 1
wait_for 5 near "$WIN" 700 50 40 200 40 || fail "a click on place 2 did not lead to its scene: $(pixel "$WIN" 700 50)"

# The configuration sheet comes in over 300 ms: its background colour in the corner.
xdotool mousemove --window "$WIN" 790 100
wait_for 5 near "$WIN" 5 5 30 36 60 || fail "the configuration screen did not open: $(pixel "$WIN" 5 5)"
sleep 0.5
# Message speed cell 3 (the whole message at once) at (148, 148)-(188, 172), then close at (744, 536)-(784, 576).
xdotool mousemove --window "$WIN" 160 158
sleep 0.3
xdotool mousemove --window "$WIN" 168 160
sleep 0.3
xdotool click --window "$WIN" 1
sleep 0.5
xdotool mousemove --window "$WIN" 760 552
sleep 0.3
xdotool mousemove --window "$WIN" 764 556
sleep 0.3
xdotool click --window "$WIN" 1
xdotool mousemove --window "$WIN" 790 100
wait_for 5 near "$WIN" 5 5 40 200 40 || fail "the configuration screen did not close: $(pixel "$WIN" 5 5)"

kill "$PID"
wait_exit "$PID" 10 || fail "the game did not end on SIGTERM"
grep -qE '^"MsgSpeed"=(hex:03,00,00,00|dword:00000003)' "$REG" || fail "the new speed is not in the settings: $(grep MsgSpeed "$REG")"
echo "region map click and configuration screen: ok"
