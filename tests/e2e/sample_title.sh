#!/usr/bin/env bash
# The sample's title script: back to the title through the menu (Tab, Down twice to its item, Return, and
# Return for the preselected yes) shows the title's picture with its two characters, and a click there starts
# the game again from START, which counts its starts in variable 600 (kept across the title) and shows red the
# first time, green after.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/RED.wip" -size 800x600 'xc:rgb(200,40,40)'
picture "$art/GREEN.wip" -size 800x600 'xc:rgb(40,200,40)'
make_chip "$art/RED.wip" "$art/GREEN.wip"
cat >"$art/START.txt" <<'SCR'
  VAR 2, 600, 0, 1
  BG_LOAD 0, 0, 0, 0, "red"
  IF 600 >= 2, shown          ; false at the first start: red stays
  BG_LOAD 0, 0, 0, 0, "green"
shown:
  TRANSITION 0, 0
  MSG 1, 0, "Back to the title from the menu."
loop:
  WAIT
  GOTO loop
SCR
"$BUILD/tools/scrasm" "$art/START.txt" "$TMP/START.scr" || fail "scrasm"
"$BUILD/tools/scrasm" "$SRC/sample/title.txt" "$TMP/title.scr" || fail "scrasm: the sample's title"
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" "$TMP/title.scr" >/dev/null || fail "arcpack"

# colour_of PICTURE X Y: "R G B" of a pixel of a picture of the game's CHIP.ARC.
colour_of() {
  "$BUILD/tools/arcpack" extract "$GAME/CHIP.ARC" "$1" "$TMP/$1" >/dev/null &&
    "$BUILD/tools/wipconv" topng "$TMP/$1" "$TMP/$1.png" >/dev/null &&
    convert "$TMP/$1.png" -format "%[pixel:p{$2,$3}]" info: |
    sed -n 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# The title's band at the left edge, and the first character's face (the title puts it at (30, 180)).
band=$(colour_of title.wip 20 92)
face=$(colour_of chara.wip 120 120)
[ -n "$band" ] && [ -n "$face" ] || fail "the title's pictures are not in CHIP.ARC"

start_xvfb
xdotool mousemove 0 0
start_game 32
wait_for 10 near "$WIN" 400 100 200 40 40 || fail "the first start did not show: $(cat "$TMP/run32.out")"
sleep 1.5
focus_window "$WIN"
xdotool key --window "$WIN" Tab
sleep 1
xdotool key --window "$WIN" Down
sleep 0.1
xdotool key --window "$WIN" Down
xdotool key --window "$WIN" Return
sleep 1
xdotool key --window "$WIN" Return
wait_for 10 near "$WIN" 20 92 $band ||
  fail "the title did not show: $(pixel "$WIN" 20 92), want $band: $(cat "$TMP/run32.out")"
wait_for 5 near "$WIN" 150 300 $face || fail "the title's character is missing: $(pixel "$WIN" 150 300), want $face"
kill -0 "$PID" 2>/dev/null || fail "the game ended at the title: $(cat "$TMP/run32.out")"

xdotool mousemove --window "$WIN" 400 300
sleep 0.3
xdotool click --window "$WIN" 1
wait_for 10 near "$WIN" 400 100 40 200 40 ||
  fail "a click on the title did not start the game again: $(pixel "$WIN" 400 100)"
echo "the sample's title: ok"
