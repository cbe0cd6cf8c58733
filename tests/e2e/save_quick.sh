#!/usr/bin/env bash
# QUICK_SAVE in a script writes save99 (with its thumbnail) while the game goes on to another scene; a second
# start whose script asks for QUICK_LOAD shows the saved scene again and goes on from the saved position.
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

# SCENE saves its scene, then (unless variable 1500, a global one, says that a load brought it here) moves
# on to the green scene.
cat >"$art/SCENE.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
  TIMER_START 5
  WAIT
  QUICK_SAVE
  IF 1500 == 1, change
hold:
  WAIT
  GOTO hold
change:
  BG_LOAD 0, 0, 0, 0, "bg2"
  TRANSITION 0, 0
  GOTO hold
SCR
printf '  CALL "SCENE"\n' >"$art/START1.txt"
printf '  VAR 1, 1500, 0, 1\n  QUICK_LOAD\nloop:\n  WAIT\n  GOTO loop\n' >"$art/START2.txt"
"$BUILD/tools/scrasm" "$art/SCENE.txt" "$TMP/SCENE.scr" || fail "scrasm"
make_rio() {
  mkdir -p "$TMP/rio" && "$BUILD/tools/scrasm" "$1" "$TMP/rio/START.scr" || fail "scrasm"
  rm -f "$GAME/RIO.ARC"
  "$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/rio/START.scr" "$TMP/SCENE.scr" >/dev/null || fail "arcpack"
}

start_xvfb
xdotool mousemove 0 0
save="$GAME/savedata/save99"
rm -f "$save"

make_rio "$art/START1.txt"
start_game 32
pid=$PID win=$WIN
wait_for 30 test -s "$save" || fail "no save99 was written: $(cat "$TMP/run32.out")"
size=$(stat -c %s "$save")
[ "$size" -gt 472238 ] || fail "save99 is $size bytes: no thumbnail?"
[ "$(head -c 4 "$save")" = "WIPF" ] || fail "save99 does not start with its thumbnail"
wait_for 10 near "$win" 600 300 40 200 60 || fail "the game did not go on after the save: $(pixel "$win" 600 300)"
kill "$pid"
wait_exit "$pid" 10 || fail "the first run did not end"

make_rio "$art/START2.txt"
start_game 32
pid=$PID win=$WIN
wait_for 10 near "$win" 100 100 48 96 160 || fail "the saved scene is not shown: $(pixel "$win" 100 100)"
near "$win" 600 300 192 128 48 || fail "the saved scene, right half: $(pixel "$win" 600 300)"
sleep 1
near "$win" 600 300 192 128 48 || fail "the loaded game moved on to the other scene: $(pixel "$win" 600 300)"
kill "$pid"
wait_exit "$pid" 10 || fail "the second run did not end"
echo "quick save and load: ok"
