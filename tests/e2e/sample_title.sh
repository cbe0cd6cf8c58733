#!/usr/bin/env bash
# The sample's title, with the sample's own START and title scripts and a game of this test's own (GAME, which
# counts its starts in variable 600 and shows red the first time, green after). The start shows the title: its
# picture with the two characters and the plates BEGIN and LOAD. The arrow keys move the golden mark between
# the plates and Return takes BEGIN; the first game saves into slot 1 from the save screen and turns yellow.
# Back at the title through the menu (Tab, Down twice to its item, Return, and Return for the preselected yes),
# the pointer marks LOAD and a click opens the load screen; closed, the title is back, and the keys' LOAD opens
# it too; a click on the slot takes the saved game up where it was saved (it turns yellow). Back at the title
# once more, a click away from the plates starts the game again: green.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/RED.wip" -size 800x600 'xc:rgb(200,40,40)'
picture "$art/GREEN.wip" -size 800x600 'xc:rgb(40,200,40)'
picture "$art/YELLOW.wip" -size 800x600 'xc:rgb(220,220,40)'
make_chip "$art/RED.wip" "$art/GREEN.wip" "$art/YELLOW.wip"
cat >"$art/GAME.txt" <<'SCR'
  VAR 2, 600, 0, 1
  BG_LOAD 0, 0, 0, 0, "red"
  IF 600 >= 2, first          ; false at the first start: red stays
  BG_LOAD 0, 0, 0, 0, "green"
  TRANSITION 0, 0
  GOTO shown
first:
  TRANSITION 0, 0
  TIMER_START 10              ; red for a second
  WAIT
  SAVE_SCREEN                 ; the first game is saved here, and a load of it goes on below
  BG_LOAD 0, 0, 0, 0, "yellow"
  TRANSITION 0, 0
shown:
  MSG 1, 0, "Back to the title from the menu."
loop:
  WAIT
  GOTO loop
SCR
for s in "$SRC/sample/START.txt" "$SRC/sample/title.txt" "$art/GAME.txt"; do
  "$BUILD/tools/scrasm" "$s" "$TMP/$(basename "$s" .txt).scr" || fail "scrasm: $s"
done
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" "$TMP/title.scr" "$TMP/GAME.scr" >/dev/null ||
  fail "arcpack"

# colour_of PICTURE X Y: "R G B" of a pixel of a picture of the game's CHIP.ARC.
colour_of() {
  "$BUILD/tools/arcpack" extract "$GAME/CHIP.ARC" "$1" "$TMP/$1" >/dev/null &&
    "$BUILD/tools/wipconv" topng "$TMP/$1" "$TMP/$1.png" >/dev/null &&
    convert "$TMP/$1.png" -format "%[pixel:p{$2,$3}]" info: |
    sed -n 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# The title's band at the left edge, the first character's face (the title puts it at (30, 180)), the
# inside of the LOAD plate (410, 524)-(550, 576) left of its word, and the plates' left edges where the mark's
# rim lies (one pixel inside each plate, at the height of its middle).
band=$(colour_of title.wip 20 92)
face=$(colour_of chara.wip 120 120)
plate=$(colour_of title.wip 420 550)
rim="255 236 140" red="200 40 40" green="40 200 40" yellow="220 220 40" loadscreen="16 22 44"
declare -A edge=([BEGIN]="251 550" [LOAD]="411 550")
[ -n "$band" ] && [ -n "$face" ] && [ -n "$plate" ] || fail "the title's pictures are not in CHIP.ARC"
save="$GAME/savedata/save01"
rm -f "$save"

title() { near "$WIN" 20 92 $band && near "$WIN" 150 300 $face && near "$WIN" 420 550 $plate; }
# marked PLATE|none: the mark's rim on that plate's edge and not on the other's.
marked() {
  local p
  for p in BEGIN LOAD; do
    if [ "$p" = "$1" ]; then near "$WIN" ${edge[$p]} $rim || return 1
    else ! near "$WIN" ${edge[$p]} $rim || return 1; fi
  done
}
key() { xdotool key --window "$WIN" "$1"; sleep "${2:-0.3}"; }
# The pointer goes in first and rests, so that the game owns it when the button goes down.
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click --window "$WIN" "${3:-1}"; sleep 1; }
to_title() {
  focus_window "$WIN"
  key Tab 1; key Down 0.1; key Down; key Return 1; key Return
  wait_for 10 title || fail "$1: the title did not show: $(pixel "$WIN" 20 92), want $band: $(cat "$TMP/run32.out")"
}

start_xvfb
xdotool mousemove 0 0
start_game 32
wait_for 10 title || fail "the start did not show the title: $(pixel "$WIN" 20 92), want $band: $(cat "$TMP/run32.out")"
wait_for 5 marked none || fail "a plate is marked before any key: $(pixel "$WIN" 251 550) $(pixel "$WIN" 411 550)"

# Keys: the first move marks BEGIN, Right moves to LOAD, Left back; Return takes BEGIN.
focus_window "$WIN"
for step in Right:BEGIN Right:LOAD Left:BEGIN; do
  key "${step%%:*}"
  wait_for 5 marked "${step#*:}" ||
    fail "${step%%:*} did not mark ${step#*:}: $(pixel "$WIN" 251 550) $(pixel "$WIN" 411 550)"
done
key Return
wait_for 10 near "$WIN" 400 100 $red || fail "Return on BEGIN did not start the game: $(pixel "$WIN" 400 100)"
wait_for 5 near "$WIN" 5 5 $loadscreen || fail "the game's save screen did not open: $(pixel "$WIN" 5 5)"
sleep 0.5
click 200 180
wait_for 10 test -s "$save" || fail "no save01 was written: $(cat "$TMP/run32.out")"
click 300 300 3
wait_for 10 near "$WIN" 400 100 $yellow || fail "the game did not go on after its save: $(pixel "$WIN" 400 100)"

# The pointer on LOAD marks it, and a click opens the load screen; the right button closes it again.
to_title "the first return"
xdotool mousemove --window "$WIN" 470 540
sleep 0.3
xdotool mousemove --window "$WIN" 480 545
wait_for 5 marked LOAD || fail "the pointer on LOAD does not mark it: $(pixel "$WIN" 411 550)"
xdotool click --window "$WIN" 1
wait_for 5 near "$WIN" 5 5 $loadscreen || fail "a click on LOAD did not open the load screen: $(pixel "$WIN" 5 5)"
kill -0 "$PID" 2>/dev/null || fail "the game ended at the load screen: $(cat "$TMP/run32.out")"
sleep 0.5
click 300 300 3
wait_for 10 title || fail "the closed load screen did not leave the title: $(pixel "$WIN" 20 92)"
# The keys reach LOAD too (with the pointer away from the plates): Right twice and Return.
xdotool mousemove --window "$WIN" 400 300
sleep 0.3
focus_window "$WIN"
key Right; key Right
wait_for 5 marked LOAD || fail "the keys did not mark LOAD: $(pixel "$WIN" 411 550)"
key Return
wait_for 5 near "$WIN" 5 5 $loadscreen || fail "Return on LOAD did not open the load screen: $(pixel "$WIN" 5 5)"
sleep 0.5
# The saved game is taken up from its save: past the save screen it turns yellow.
click 200 180
wait_for 10 near "$WIN" 400 100 $yellow || fail "the saved game was not taken up: $(pixel "$WIN" 400 100)"

# A click away from the plates starts the game again.
to_title "the second return"
click 400 300
wait_for 10 near "$WIN" 400 100 $green ||
  fail "a click on the title did not start the game again: $(pixel "$WIN" 400 100)"
echo "the sample's title: ok"
