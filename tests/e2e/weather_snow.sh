#!/usr/bin/env bash
# Snow over a dark scene: the window shows white flakes where the background is dark, and they fall (two
# shots differ), at 32 and at 16 bits.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/DARK.wip" -size 800x600 xc:'rgb(16,16,24)'
make_chip "$art/DARK.wip"  # with the snow and rain sheets every game holds
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "dark"
  TRANSITION 0, 0
  WEATHER 1, 1               ; snow, the shorter spawn intervals
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb

# bright WINDOW SHOT: the number of the window's pixels whose grey level is above 60 %.
bright() {
  import -window "$1" "$2" 2>/dev/null || return 1
  convert "$2" -colorspace gray -threshold 60% -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}
# snowing WINDOW: at least 20 bright pixels, and still fewer than a tenth of the frame.
snowing() {
  local n
  n=$(bright "$1" "$TMP/shot.png") || return 1
  [ -n "$n" ] && [ "$n" -ge 20 ] && [ "$n" -lt 48000 ]
}

# fallen WINDOW: a new shot of the window differs from TMP/a.png in more than 20 pixels; the count in DIFF.
fallen() {
  DIFF=
  import -window "$1" "$TMP/b.png" 2>/dev/null || return 1
  DIFF=$(compare -metric AE "$TMP/a.png" "$TMP/b.png" null: 2>&1 | cut -d' ' -f1)
  [ "${DIFF%.*}" -gt 20 ] 2>/dev/null
}

for depth in 32 16; do
  (cd "$GAME" && BRIARCHORUS_DEPTH=$depth exec "$PROG") >"$TMP/run$depth.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  wait_window "$pid" "$TMP/run$depth.out" 30 "$depth"
  win=$WIN
  wait_for 30 snowing "$win" || fail "$depth: no snow: $(bright "$win" "$TMP/last.png") bright pixels"
  # The flakes fall: a later shot differs (the program may draw few frames on a loaded machine: shots are
  # taken until one does).
  wait_for 10 import -window "$win" "$TMP/a.png" || fail "$depth: import"
  wait_for 10 fallen "$win" || fail "$depth: the snow does not move ($(fallen "$win"; echo "$DIFF") pixels differ)"
  kill "$pid"
  wait_exit "$pid" 10 || fail "$depth: the program did not end on SIGTERM"
done
echo "weather snow: ok"
