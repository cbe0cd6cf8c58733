#!/usr/bin/env bash
# Full screen on a 1280 x 1024 screen: the 800 x 600 frame is scaled by 1.6 and letterboxed (32 rows above
# and below). The pointer maps back to frame coordinates: the drawn cursor's point sits under the pointer, and
# a pointer on the bar above the frame is held at the frame's top edge.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
picture "$art/BG.wip" -size 800x600 xc:'rgb(48,96,160)'
make_chip "$art/BG.wip"  # with the cursor sheet and mask
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"
sed -i 's/^"DisplayMode"=dword:00000000/"DisplayMode"=dword:00000001/' "$REG"

start_xvfb
start_wm

# pixel X Y: "r g b" of the screen's pixel.
pixel() {
  import -window root "$TMP/shot.png" 2>/dev/null || return 1
  convert "$TMP/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null |
    sed -n 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
scene() { [ "$(pixel "$1" "$2")" = "48 96 160" ]; }
arrow() {
  local p
  p=$(pixel "$1" "$2") || return 1
  set -- $p
  [ "${1:-0}" -ge 200 ] && [ "${2:-0}" -ge 200 ] && [ "${3:-0}" -ge 180 ]
}

(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/run.out"
# The frame covers rows 32 to 991; the bars stay black.
wait_for 10 scene 640 40 || fail "no scaled frame: $(pixel 640 40)"
[ "$(pixel 640 10)" = "0 0 0" ] || fail "no bar above the frame: $(pixel 640 10)"

# The pointer at the screen's centre is the frame's (400, 300): the arrow's inside at frame (403, 308).
xdotool mousemove 640 512
wait_for 5 arrow 645 525 || fail "no cursor under the pointer: $(pixel 645 525)"
scene 636 508 || fail "the cursor reaches above-left of the pointer: $(pixel 636 508)"

# On the bar above the frame the pointer is held at the frame's top edge: frame (125, 0).
xdotool mousemove 200 5
wait_for 5 arrow 205 45 || fail "the cursor is not at the top edge: $(pixel 205 45)"
wait_for 5 scene 645 525 || fail "the old cursor stayed: $(pixel 645 525)"

kill -TERM "$pid"
wait_exit "$pid" 10 || fail "SIGTERM did not close the program"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: $(cat "$TMP/run.out")"
echo "ok"
