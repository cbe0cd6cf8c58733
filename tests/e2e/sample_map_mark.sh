#!/usr/bin/env bash
# The sample's map scene (sample/MAPS.txt) with its own pictures, reached as the game reaches it: after the
# weather scene, whose snow the game stops before the map. The two characters that stood over the mill and
# the harbour step aside, and the map's instruction is on show with the map from the moment it appears, no
# message waiting before it, and no flake over it; each place shows its name across its middle. What the words
# say works at once, with no click first: the place under the pointer gets a golden rim while the pointer is on
# it, the arrow keys move the rim (Up and Down between the hill and the two places below it), with the marked
# place's name whole inside its rim, and Return on the marked place, or a click on a place, picks it: the
# place's line follows with the rim left on the picked place, which the map no longer moves, and the
# instruction gone from the map (it would say what no longer works). At 16 bits (the keys) and at 32 (the
# click).
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# What the game does between its weather scene and its map, taken from sample/GAME.txt: its own lines, with
# the calls of the scenes in between left out, down to the call of the map.
game=$(sed -n '/CALL "WEATHER"/,/CALL "MAPS"/p' "$SRC/sample/GAME.txt" | sed '1d; /CALL "MAPS"/b; /^ *CALL /d')
grep -q 'CALL "MAPS"' <<<"$game" || fail "sample/GAME.txt calls no MAPS after WEATHER"
# The stage as the sample leaves it before its map: the first character on layer 1, a second on layer 3, and
# the fine snow that the weather scene leaves falling behind the sun.
{
  cat <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bgfield"
  SPRITE_LOAD 0, 140, 180, 0, 0, "chara"
  SPRITE_LOAD 2, 440, 180, 0, 0, "charb"
  TRANSITION 0, 0
  FIL_LOAD "bgfield"
  WEATHER 1, 1
  TIMER_START 20              ; two seconds of it, down the whole frame
  WAIT
SCR
  echo "$game"
  cat <<'SCR'
loop:
  WAIT
  GOTO loop
SCR
} >"$art/START.txt"
"$BUILD/tools/scrasm" "$art/START.txt" "$TMP/START.scr" || fail "scrasm"
"$BUILD/tools/scrasm" "$SRC/sample/MAPS.txt" "$TMP/MAPS.scr" || fail "scrasm: the sample's map"
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" "$TMP/MAPS.scr" >/dev/null || fail "arcpack"

# Colours of sampleart's map: the parchment, the mill's inside, the harbour's inside, a place's dark frame,
# the rim, the places' names.
parchment="225 205 160" mill="170 90 60" harbour="60 100 170" frame="90 70 40" rim="255 236 140" ink="255 244 210"
declare -A at=([hill]="321 180" [mill]="91 340" [harbour]="541 385")  # each place's left frame
# Each place's box, and its name's lettering centred across its middle: its box (left, top, width, height) and
# its number of pixels (font pixels of 3 x 3: MILL 51, HILL 50, HARBOUR 122).
declare -A place=([hill]="320 110 180 140" [mill]="90 260 200 160" [harbour]="540 300 200 170")
declare -A name=([hill]="375 169 69 21 450" [mill]="155 329 69 21 459" [harbour]="578 374 123 21 1098")

# only PLACE: the rim stands on that place's left frame and on no other.
only() {
  local p
  for p in hill mill harbour; do
    if [ "$p" = "$1" ]; then near "$WIN" ${at[$p]} $rim || return 1
    else ! near "$WIN" ${at[$p]} $rim || return 1; fi
  done
}
rims() { local p; for p in hill mill harbour; do echo -n "$p $(pixel "$WIN" ${at[$p]}); "; done; }
# named PLACE: the place's name is whole, all its pixels in the name's ink and no other pixel of the place.
named() { [ "$(near_box "$WIN" ${place[$1]} $ink)" = "${name[$1]}" ]; }
# Parchment where no flake falls: the strip under the instruction and above the hill's mark, and the foot of
# the map below the places' marks, between the characters.
flakeless() {
  [ "$(count "$WIN" 90 80 650 16 $parchment)" = 0 ] && [ "$(count "$WIN" 90 484 650 116 $parchment)" = 0 ]
}
# The instruction's two lines stand in the strip (40, 20)-(760, 80) above the hill, in dark ink on the parchment:
# words_ink, the strip's pixels off the parchment.
words_ink() { count "$WIN" 40 20 720 60 $parchment; }
words_shown() { [ "$(words_ink)" -ge 1000 ]; }
words_gone() { [ "$(words_ink)" = 0 ]; }
# The message window's place, (300, 500)-(500, 560), shows the parchment (no window) or is covered by the window.
window_off() { local n; n=$(count "$WIN" 300 500 200 60 $parchment) && [ "$n" -lt 100 ]; }
window_on() { local n; n=$(count "$WIN" 300 500 200 60 $parchment) && [ "$n" -ge 5000 ]; }
# hover X Y: the pointer to (X, Y) of the frame in two steps, so that the program sees it move.
hover() { xdotool mousemove --window "$WIN" $(($1 - 10)) $(($2 - 10)); sleep 0.3; xdotool mousemove --window "$WIN" "$1" "$2"; }

# map_shown DEPTH: starts the game at DEPTH bits (the pointer parked away from the places) and waits for the
# map with its instruction, the places' names, no message window and no snow; it then reads the map every frame.
map_shown() {
  local p
  xdotool mousemove 0 0
  start_game "$1"
  # The mill at (250, 400) and the harbour's left part (600, 400) were under the characters.
  wait_for 20 near "$WIN" 250 400 $mill || fail "the mill stays hidden: $(pixel "$WIN" 250 400): $(cat "$TMP/run$1.out")"
  wait_for 5 near "$WIN" 600 400 $harbour || fail "the harbour stays hidden: $(pixel "$WIN" 600 400)"
  wait_for 5 near "$WIN" 91 340 $frame || fail "the mill is marked before the map is read: $(pixel "$WIN" 91 340)"
  flakeless || fail "$1: snow falls over the map: $(count "$WIN" 90 80 650 16 $parchment) and" \
    "$(count "$WIN" 90 484 650 116 $parchment) pixels off the parchment"
  words_shown || fail "the map's instruction is not on show: $(words_ink) inked pixels"
  window_off || fail "a message window stands over the map: $(pixel "$WIN" 400 540)"
  for p in hill mill harbour; do
    named $p || fail "$1: the $p's name is not on it: $(near_box "$WIN" ${place[$p]} $ink), want ${name[$p]}"
  done
}

# picked PLACE OTHER: the place's line is on show in the message window over the map without its instruction,
# the rim stays on PLACE, and the map is read no more: the pointer on OTHER, then Up (which would mark the
# hill), leave the rim where it is.
picked() {
  wait_for 5 window_on || fail "no line followed the pick of the $1: $(pixel "$WIN" 400 540)"
  words_gone || fail "the instruction stays after the pick of the $1: $(words_ink) inked pixels"
  only "$1" || fail "the rim left the picked $1: $(rims)"
  hover ${at[$2]}
  xdotool key --window "$WIN" Up
  sleep 1
  only "$1" || fail "the map still moves the rim after the pick of the $1: $(rims)"
}

start_xvfb

# The pointer first, then the keys and Return, all while the instruction is on show and with no click.
map_shown 16
hover 190 340
wait_for 5 near "$WIN" 91 340 $rim || fail "the mill under the pointer is not marked: $(pixel "$WIN" 91 340)"
hover 410 30
wait_for 5 near "$WIN" 91 340 $frame || fail "the mark stays when the pointer leaves: $(pixel "$WIN" 91 340)"
# Keys: the grid lays the places as they stand, the hill above the mill and the harbour. From no place the
# first move goes to the first place in the grid's scan order, the hill; Down goes to the mill below it, Right
# across to the harbour, Up back to the hill and Left down to the mill.
focus_window "$WIN" || fail "the window never got the focus"
for step in Down:hill Down:mill Right:harbour Up:hill Left:mill; do
  xdotool key --window "$WIN" "${step%%:*}"
  wait_for 5 only "${step#*:}" ||
    fail "${step%%:*} did not move the mark to the ${step#*:}: $(rims)"
  words_shown && window_off || fail "the map's screen changed with ${step%%:*}: $(pixel "$WIN" 400 540)"
  named "${step#*:}" || fail "the rim covers the ${step#*:}'s name: $(near_box "$WIN" ${place[${step#*:}]} $ink)"
done
xdotool key --window "$WIN" Return
picked mill harbour
stop "$PID"

# A click on a place, the first click of the run, picks it.
map_shown 32
hover 640 385
wait_for 5 only harbour || fail "the harbour under the pointer is not marked: $(rims)"
xdotool click --window "$WIN" 1
picked harbour mill
kill -0 "$PID" 2>/dev/null || fail "the game ended: $(cat "$TMP/run32.out")"
echo "the sample's map does what its words say: ok"
