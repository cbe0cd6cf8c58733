#!/usr/bin/env bash
# A script shows a background, then a character whose mask covers only its upper half through a cross-fade;
# the window's pixels are read back before and after, at 32 and at 16 bits.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# The background: left half (48, 96, 160), right half (192, 128, 48). The character: (224, 224, 224),
# its mask full over the upper 150 rows and empty below.
convert -size 800x600 xc:'rgb(192,128,48)' -fill 'rgb(48,96,160)' -draw 'rectangle 0,0 399,599' "$art/bg.png" &&
  convert -size 200x300 xc:'rgb(224,224,224)' "$art/cha.png" &&
  convert -size 200x300 xc:black -fill white -draw 'rectangle 0,0 199,149' -type Grayscale -depth 8 "$art/mask.png" ||
  fail "ImageMagick"
"$BUILD/tools/wipconv" towip "$art/BG.wip" "$art/bg.png" >/dev/null &&
  "$BUILD/tools/wipconv" towip "$art/CHA.wip" "$art/cha.png" >/dev/null &&
  "$BUILD/tools/wipconv" towip -8 "$art/CHA.msk" "$art/mask.png" >/dev/null || fail "wipconv"
make_chip "$art/BG.wip" "$art/CHA.wip" "$art/CHA.msk"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0            ; an instant change
  TIMER_START 30             ; three seconds with the background alone
  WAIT
  SPRITE_LOAD 0, 300, 100, 0, 0, "cha"
  TRANSITION 25, 800         ; the character fades in
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb
xdotool mousemove 0 0  # the pointer away from the window: no drawn cursor over the pixels read

for depth in 32 16; do
  start_game "$depth"
  pid=$PID win=$WIN
  # Before: the background on show, the character not yet there.
  wait_for 5 near "$win" 100 100 48 96 160 || fail "$depth: background left: $(pixel "$win" 100 100)"
  near "$win" 600 500 192 128 48 || fail "$depth: background right: $(pixel "$win" 600 500)"
  near "$win" 350 150 48 96 160 || fail "$depth: the character came too early: $(pixel "$win" 350 150)"
  # After: the character's upper half over the background, its lower half masked out.
  wait_for 10 near "$win" 350 150 224 224 224 || fail "$depth: character: $(pixel "$win" 350 150)"
  near "$win" 450 200 224 224 224 || fail "$depth: character, right part: $(pixel "$win" 450 200)"
  near "$win" 350 330 48 96 160 || fail "$depth: masked part: $(pixel "$win" 350 330)"
  near "$win" 450 330 192 128 48 || fail "$depth: masked part, right: $(pixel "$win" 450 330)"
  near "$win" 100 100 48 96 160 || fail "$depth: background after: $(pixel "$win" 100 100)"
  kill "$pid"
  wait_exit "$pid" 10 || fail "$depth: the program did not end on SIGTERM"
done
echo "stage cross-fade: ok"
