#!/usr/bin/env bash
# A named message in the message window over a plain scene: the name plate and the text differ from the scene
# behind, at 32 and at 16 bits (and on the plain text path at 32), and both are still there after Alt+Enter
# switched to full screen (every surface re-made and reloaded) and back.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
# The scene: one flat colour, so that everything the window draws stands out.
picture "$art/FLAT.wip" -size 800x600 xc:'rgb(200,180,40)'
make_chip "$art/FLAT.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "flat"
  TRANSITION 0, 0
  TIMER_START 5
  WAIT
  MSG_NAMED 1, 4, 0, "Alder", "WWWWWWWWWW MMMMMMMMMM"
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"
# The window at the bottom of the frame (the sample's settings put it there), the whole text at once.
sed -i 's/^"MsgSpeed"=.*/"MsgSpeed"=dword:00000003/' "$REG"
grep -q '^"MsgPos"=hex:00,00,00,00,cc,01,00,00' "$REG" || fail "the sample's settings do not place the window"

start_xvfb
xdotool mousemove 0 0  # the pointer away from the window: no drawn cursor over the pixels counted
start_wm

# SCENE: the scene's colour, which count measures against.
SCENE=(200 180 40)
# shown WINDOW: the name plate, the text's first line and the scene above the window as they should be.
shown() {
  local plate text empty above
  park "$1"
  plate=$(count "$1" 20 466 150 24 "${SCENE[@]}") || return 1   # inside the plate at (2, 2) of the window
  text=$(count "$1" 156 512 210 22 "${SCENE[@]}") || return 1    # the first text line
  above=$(count "$1" 0 100 800 300 "${SCENE[@]}") || return 1    # the scene above the window
  [ "$plate" -gt 1500 ] && [ "$text" -gt 2500 ] && [ "$above" -eq 0 ] || { echo "$plate $text $above"; return 1; }
}
# lines WINDOW: the text line holds ink (glyph pixels) that its empty neighbour line does not.
ink() {
  import -window "$1" "$TMP/ink.png" 2>/dev/null || return 1
  local a b
  a=$(convert "$TMP/ink.png" -crop 200x20+158+513 +repage -unique-colors -format %w info:) || return 1
  b=$(convert "$TMP/ink.png" -crop 200x20+158+565 +repage -unique-colors -format %w info:) || return 1
  [ "$a" -gt "$b" ] || { echo "colours: text $a, empty $b"; return 1; }
}

for run in 32 16 32plain; do
  depth=${run%plain}
  plain=0
  [ "$run" = "$depth" ] || plain=1
  sed -i 's/^"DisplayMode"=.*/"DisplayMode"=dword:00000000/' "$REG"
  (cd "$GAME" && BRIARCHORUS_DEPTH=$depth BRIARCHORUS_PLAIN_TEXT=$plain exec "$PROG") >"$TMP/run$depth.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  wait_window "$pid" "$TMP/run$depth.out" 30 "$run"
  win=$WIN
  wait_for 10 shown "$win" || fail "$run: the named message did not appear: $(shown "$win")"
  wait_for 5 ink "$win" || fail "$run: no text in the window: $(ink "$win")"
  # Alt+Enter: full screen, every surface re-made; the message is drawn again.
  toggle_screen "$win" || fail "$run: the window did not take the focus"
  wait_for 10 geometry_is "$win" 1280 1024 ||
    fail "$run: Alt+Enter did not switch to full screen: $(geometry "$win")"
  wait_for 10 shown "$win" || fail "$run: the message is gone in full screen: $(shown "$win")"
  # And back to the window.
  toggle_screen "$win" || fail "$run: the window did not keep the focus"
  wait_for 10 geometry_is "$win" 800 600 ||
    fail "$run: Alt+Enter did not return to the window: $(geometry "$win")"
  wait_for 10 shown "$win" || fail "$run: the message is gone after Alt+Enter: $(shown "$win")"
  wait_for 5 ink "$win" || fail "$run: the text is gone after Alt+Enter: $(ink "$win")"
  kill "$pid"
  wait_exit "$pid" 10 || fail "$run: the program did not end on SIGTERM"
done
echo "text window: ok"
