#!/usr/bin/env bash
# Scene changes through a rule image (kind 23, the rule a left-to-right ramp) and through a special kind
# (kind 38, the twist): the old scene is on show before each change, the rule sweeps the new scene in from
# the left, and the new scene is on show at the end; at 32 and at 16 bits.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
convert -size 800x600 xc:'rgb(200,40,40)' "$art/a.png" &&
  convert -size 800x600 xc:'rgb(40,60,200)' "$art/b.png" &&
  convert -size 800x600 xc: -fx 'i/w' -colorspace Gray -type Grayscale -depth 8 "$art/rule.png" ||
  fail "ImageMagick"
"$BUILD/tools/wipconv" towip "$art/BGA.wip" "$art/a.png" >/dev/null &&
  "$BUILD/tools/wipconv" towip "$art/BGB.wip" "$art/b.png" >/dev/null &&
  "$BUILD/tools/wipconv" towip -8 "$art/RULE.msk" "$art/rule.png" >/dev/null || fail "wipconv"
make_chip "$art/BGA.wip" "$art/BGB.wip" "$art/RULE.msk"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bga"
  TRANSITION 0, 0            ; the old scene at once
  TIMER_START 30
  WAIT
  RULE_LOAD "rule"
  BG_LOAD 0, 0, 0, 0, "bgb"
  TRANSITION 23, 4000        ; the rule cut: columns turn new from the left over 4 s
  TIMER_START 30
  WAIT
  BG_LOAD 0, 0, 0, 0, "bga"
  TRANSITION 38, 2000        ; the twist back to the first scene
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb

# halfway WINDOW: the left of the frame shows the new scene while the right still shows the old one.
halfway() { near "$1" 40 300 40 60 200 && near "$1" 760 300 200 40 40; }

for depth in 32 16; do
  start_game "$depth"
  pid=$PID win=$WIN
  # Before the rule cut: the old scene everywhere.
  wait_for 5 near "$win" 760 300 200 40 40 || fail "$depth: old scene: $(pixel "$win" 760 300)"
  near "$win" 40 300 200 40 40 || fail "$depth: old scene, left: $(pixel "$win" 40 300)"
  # During it: the rule has passed the left but not the right; then the new scene everywhere.
  wait_for 8 halfway "$win" || fail "$depth: no half-way frame: $(pixel "$win" 40 300) / $(pixel "$win" 760 300)"
  wait_for 8 near "$win" 760 300 40 60 200 || fail "$depth: new scene: $(pixel "$win" 760 300)"
  near "$win" 40 300 40 60 200 || fail "$depth: new scene, left: $(pixel "$win" 40 300)"
  near "$win" 400 500 40 60 200 || fail "$depth: new scene, middle: $(pixel "$win" 400 500)"
  # The twist starts from the scene on show (checked above) and ends on the first scene again.
  wait_for 8 near "$win" 5 5 200 40 40 || fail "$depth: after the twist: $(pixel "$win" 5 5)"
  near "$win" 400 300 200 40 40 || fail "$depth: after the twist, middle: $(pixel "$win" 400 300)"
  kill "$pid"
  wait_exit "$pid" 10 || fail "$depth: the program did not end on SIGTERM"
done
echo "stage rule and special kinds: ok"
