#!/usr/bin/env bash
# The sample's map scene (sample/MAPS.txt) with its own pictures: the two characters that stood over the mill
# and the harbour step aside, the place under the pointer gets a golden rim while the pointer is on it, and
# the arrow keys move the rim too, Up and Down between the hill and the two places below it.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# The characters as the sample leaves them before its map: the first on layer 1, a second on layer 3.
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bgfield"
  SPRITE_LOAD 0, 140, 180, 0, 0, "chara"
  SPRITE_LOAD 2, 440, 180, 0, 0, "charb"
  TRANSITION 0, 0
  CALL "MAPS"
loop:
  WAIT
  GOTO loop
SCR
"$BUILD/tools/scrasm" "$art/START.txt" "$TMP/START.scr" || fail "scrasm"
"$BUILD/tools/scrasm" "$SRC/sample/MAPS.txt" "$TMP/MAPS.scr" || fail "scrasm: the sample's map"
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" "$TMP/MAPS.scr" >/dev/null || fail "arcpack"

# Colours of sampleart's map: the mill's inside, the harbour's inside, a place's dark frame, the rim.
mill="170 90 60" harbour="60 100 170" frame="90 70 40" rim="255 236 140"

start_xvfb
xdotool mousemove 0 0
start_game 32
# The mill at (250, 400) and the harbour's left part (600, 400) were under the characters.
wait_for 15 near "$WIN" 250 400 $mill || fail "the mill stays hidden: $(pixel "$WIN" 250 400): $(cat "$TMP/run32.out")"
wait_for 5 near "$WIN" 600 400 $harbour || fail "the harbour stays hidden: $(pixel "$WIN" 600 400)"
wait_for 5 near "$WIN" 91 340 $frame || fail "the mill is marked before the map is read: $(pixel "$WIN" 91 340)"

# The map's line waits for clicks (away from the places): one shows the rest of its text, one releases it (a
# click too many falls outside the places, which the map ignores); then the map is read every frame.
xdotool mousemove --window "$WIN" 400 40
for i in 1 2 3; do sleep 1; xdotool click --window "$WIN" 1; done
sleep 1
xdotool mousemove --window "$WIN" 180 330
sleep 0.3
xdotool mousemove --window "$WIN" 190 340
wait_for 5 near "$WIN" 91 340 $rim || fail "the mill under the pointer is not marked: $(pixel "$WIN" 91 340)"
xdotool mousemove --window "$WIN" 400 40
sleep 0.3
xdotool mousemove --window "$WIN" 410 30
wait_for 5 near "$WIN" 91 340 $frame || fail "the mark stays when the pointer leaves: $(pixel "$WIN" 91 340)"

# Keys: the grid lays the places as they stand, the hill above the mill and the harbour. From no place the
# first move goes to the first place in the grid's scan order, the hill; Down goes to the mill below it, Right
# across to the harbour, Up back to the hill and Left down to the mill. Each rim is checked on the place's
# left frame (the hill's at (321, 180), the mill's at (91, 340), the harbour's at (541, 385)), the others
# unmarked.
focus_window "$WIN"
declare -A at=([hill]="321 180" [mill]="91 340" [harbour]="541 385")
only() {
  local p
  for p in hill mill harbour; do
    if [ "$p" = "$1" ]; then near "$WIN" ${at[$p]} $rim || return 1
    else ! near "$WIN" ${at[$p]} $rim || return 1; fi
  done
}
rims() { local p; for p in hill mill harbour; do echo -n "$p $(pixel "$WIN" ${at[$p]}); "; done; }
for step in Down:hill Down:mill Right:harbour Up:hill Left:mill; do
  xdotool key --window "$WIN" "${step%%:*}"
  wait_for 5 only "${step#*:}" ||
    fail "${step%%:*} did not move the mark to the ${step#*:}: $(rims)"
done
kill -0 "$PID" 2>/dev/null || fail "the game ended: $(cat "$TMP/run32.out")"
echo "the sample's map marks its places: ok"
