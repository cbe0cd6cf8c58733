#!/usr/bin/env bash
# Saving and loading through the screens, by the pointer: a right click opens the menu, "SAVE" opens the save
# screen, a click on the first slot writes save01 (a whole save behind its thumbnail); the screen closes, a
# click lets the game go on to another scene; the menu's "LOAD" opens the load screen, a click on the slot
# loads it and the saved scene is shown again. Then the same screens by keys: the menu, the save screen, the
# first slot and the overwrite question, and Escape.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# The saved scene: left half (48, 96, 160), right half (192, 128, 48); the scene after the save: green.
convert -size 800x600 xc:'rgb(192,128,48)' -fill 'rgb(48,96,160)' -draw 'rectangle 0,0 399,599' "$art/bg.png" &&
  convert -size 800x600 xc:'rgb(40,200,60)' "$art/bg2.png" || fail "ImageMagick"
"$BUILD/tools/wipconv" towip "$art/BG.wip" "$art/bg.png" >/dev/null &&
  "$BUILD/tools/wipconv" towip "$art/BG2.wip" "$art/bg2.png" >/dev/null || fail "wipconv"
make_chip "$art/BG.wip" "$art/BG2.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
  MSG 1, 0, "Save here."
  BG_LOAD 0, 0, 0, 0, "bg2"
  TRANSITION 0, 0
  MSG 2, 0, "Somewhere else."
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"
# The right button opens the menu (it hides the window by default).
echo '"RButtonMode"=dword:00000001' >>"$REG"
save="$GAME/savedata/save01"
rm -f "$save"

start_xvfb
xdotool mousemove 0 0
start_game 32
focus_window "$WIN" || fail "the window did not take the focus"
# The pointer goes in first and rests, so that the game owns it when the button goes down.
click() { xdotool mousemove --window "$WIN" "$1" "$2"; sleep 0.3; xdotool click "${3:-1}"; sleep 1; }
# The menu's items (centres): SAVE and LOAD.
save_item() { click 572 476; }
load_item() { click 656 476; }

wait_for 10 near "$WIN" 100 100 48 96 160 || fail "the first scene is not shown: $(pixel "$WIN" 100 100)"
sleep 0.5
click 300 300 3
save_item
wait_for 5 near "$WIN" 5 5 16 22 44 || fail "the save screen did not open: $(pixel "$WIN" 5 5)"
click 200 180
wait_for 10 test -s "$save" || fail "no save01 was written: $(cat "$TMP/run32.out")"
sleep 0.5  # written whole through a rename, but give the size a moment on a loaded machine
size=$(stat -c %s "$save")
[ "$(head -c 4 "$save")" = "WIPF" ] || fail "save01 does not start with its thumbnail"
# The thumbnail's header (32 bytes, its packed size at byte 28), its packed planes, then the 472,206 bytes.
packed=$(od -An -tu4 -j28 -N4 "$save" | tr -d ' ')
[ "$size" -eq $((32 + packed + 472206)) ] || fail "save01 is $size bytes, not 32 + $packed + 472206"
# The slot shows the thumbnail of the game: its left half blue.
wait_for 5 near "$WIN" 120 150 48 96 160 || fail "the slot shows no thumbnail: $(pixel "$WIN" 120 150)"

# Closed by the right button; a click lets the game go on to the green scene.
click 300 300 3
wait_for 5 near "$WIN" 100 100 48 96 160 || fail "the save screen did not close: $(pixel "$WIN" 100 100)"
click 300 300
wait_for 5 near "$WIN" 100 100 40 200 60 || fail "the game did not go on: $(pixel "$WIN" 100 100)"

# Loaded back from the load screen.
click 300 300 3
load_item
wait_for 5 near "$WIN" 5 5 16 22 44 || fail "the load screen did not open: $(pixel "$WIN" 5 5)"
click 200 180
wait_for 5 near "$WIN" 100 100 48 96 160 || fail "the saved scene is not back: $(pixel "$WIN" 100 100)"
near "$WIN" 600 300 192 128 48 || fail "the saved scene, right half: $(pixel "$WIN" 600 300)"

# By keys: Space opens the menu (with RButtonMode 1), Left to its first item, Right and Return take SAVE; Down picks the first
# slot and Return asks to overwrite it, with yes preselected: Return writes it again. Escape closes.
key() { xdotool key --window "$WIN" "$1"; sleep "${2:-0.3}"; }
touch -d '2001-01-01' "$save"
xdotool mousemove 0 0  # the pointer leaves the window: its hover would take the items back
sleep 0.5
key space 1
for i in 1 2 3 4; do key Left 0.15; done  # to QUICK LOAD, whichever item the menu kept
key Right; key Return 1
near "$WIN" 5 5 16 22 44 || fail "the save screen did not open by keys: $(pixel "$WIN" 5 5)"
key Down; key Return 1; key Return 1
[ "$(stat -c %Y "$save")" -gt "$(date -d '2001-01-02' +%s)" ] || fail "save01 was not written again"
key Escape
wait_for 5 near "$WIN" 100 100 48 96 160 || fail "Escape did not close the screen: $(pixel "$WIN" 100 100)"
kill -0 "$PID" 2>/dev/null || fail "the game ended: $(cat "$TMP/run32.out")"
echo "save and load through the screens: ok"
