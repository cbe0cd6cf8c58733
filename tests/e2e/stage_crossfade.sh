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
mkdir -p "$art/ui"
"$BUILD/tools/sampleart" "$art/ui" || fail "sampleart"  # the interface pictures every game has
rm -rf "$art/ui/effect"  # effect animations belong in effect.arc
rm -f "$GAME/CHIP.ARC"
"$BUILD/tools/arcpack" create "$GAME/CHIP.ARC" "$art/BG.wip" "$art/CHA.wip" "$art/CHA.msk" "$art"/ui/* >/dev/null ||
  fail "arcpack"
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
"$BUILD/tools/scrasm" "$art/START.txt" "$art/START.scr" || fail "scrasm"
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$art/START.scr" >/dev/null || fail "arcpack"

start_xvfb
xdotool mousemove 0 0  # the pointer away from the window: no drawn cursor over the pixels read

# pixel WINDOW X Y: "r g b" of the window's pixel.
pixel() {
  import -window "$1" "$TMP/shot.png" 2>/dev/null || return 1
  convert "$TMP/shot.png" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null |
    sed -n 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# near WINDOW X Y R G B: the pixel is within 8 of the colour on each channel (16-bit quantisation).
near() {
  local p
  p=$(pixel "$1" "$2" "$3") || return 1
  [ -n "$p" ] || return 1
  set -- $p "$4" "$5" "$6"
  local i
  for i in 1 2 3; do
    local a=${!i} j=$((i + 3))
    local b=${!j}
    [ $((a > b ? a - b : b - a)) -le 8 ] || return 1
  done
}

for depth in 32 16; do
  (cd "$GAME" && BRIARCHORUS_DEPTH=$depth exec "$PROG") >"$TMP/run$depth.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  wait_for 15 window_of "$pid" || fail "$depth: the window did not appear: $(cat "$TMP/run$depth.out")"
  win=$(window_of "$pid")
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
