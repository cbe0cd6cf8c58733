#!/usr/bin/env bash
# A script shows a background split at x = 400, waits, then starts an endless shake: the pixel just right
# of the split, which showed the right half, shows the left half while the shake crops and stretches the
# frame, and the pixel just left of it shows the right half at the other steps.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
convert -size 800x600 xc:'rgb(192,128,48)' -fill 'rgb(48,96,160)' -draw 'rectangle 0,0 399,599' "$art/bg.png" ||
  fail "ImageMagick"
"$BUILD/tools/wipconv" towip "$art/BG.wip" "$art/bg.png" >/dev/null || fail "wipconv"
make_chip "$art/BG.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
  TIMER_START 20             ; two seconds still
  WAIT
  QUAKE 1, 0, 0              ; a shake until stopped
still:
  WAIT
  GOTO still
SCR
install_start "$art/START.txt"

start_xvfb

(cd "$GAME" && BRIARCHORUS_DEPTH=32 exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/run.out"
win=$WIN
wait_for 5 near "$win" 100 300 48 96 160 || fail "background: $(pixel "$win" 100 300)"
near "$win" 402 300 192 128 48 || fail "before the quake: $(pixel "$win" 402 300)"
# The shake: the split moves right (steps cropping the right side) and left (steps cropping the left).
wait_for 10 near "$win" 402 300 48 96 160 || fail "the scene did not move right: $(pixel "$win" 402 300)"
wait_for 5 near "$win" 397 300 192 128 48 || fail "the scene did not move left: $(pixel "$win" 397 300)"
kill "$pid"
wait_exit "$pid" 10 || fail "the program did not end on SIGTERM"
echo "stage quake: ok"
