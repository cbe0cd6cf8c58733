#!/usr/bin/env bash
# The full-screen text page over a plain scene, at 32 and at 16 bits: the scene darkens, a named message's
# name and text stand on the page's first lines (also after Alt+Enter re-made every surface, in full screen
# and back), the next message below after an empty line, with the bar's buttons 1 to 4 at rest, and after
# PAGE_CLEAR the next page starts at the top with the old lines gone. The sample's own script assembles.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
"$BUILD/tools/scrasm" "$SRC/sample/NOVEL.txt" "$TMP/NOVEL.scr" || fail "the sample's page script does not assemble"
art=$TMP/art
mkdir -p "$art"
# The scene: one flat colour, so that the darkening and the text stand out.
picture "$art/FLAT.wip" -size 800x600 xc:'rgb(200,180,40)'
make_chip "$art/FLAT.wip"
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "flat"
  TRANSITION 0, 0
  TIMER_START 5
  WAIT
  NOVEL_MODE 1
  MSG_NAMED 1, 4, 0, "Alder", "WWWWWWWWWW MMMMMMMMMM"
  MSG 2, 0, "MMMMMMMMMM WWWWWWWWWW"
  PAGE_CLEAR
  MSG 3, 0, "WWWWWWWWWWWWWWWWWWWW"
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"
sed -i 's/^"MsgSpeed"=.*/"MsgSpeed"=dword:00000003/' "$REG"

start_xvfb
xdotool mousemove 0 0
start_wm

# The scene pulled toward black by 85/256.
DARK=(133 120 26)
# line WINDOW N: the ink on page line N (y = 36 + 30 N), over the first 300 pixels of the line.
line() { count "$1" 90 $((36 + 30 * $2)) 300 26 "${DARK[@]}"; }
# page WINDOW INKED... EMPTY...: the darkened scene away from the text and the window's place, ink on the
# page lines before the "/", none on those after it.
page() {
  local win=$1 n v; shift
  v=$(count "$win" 500 100 250 300 "${DARK[@]}") || return 1
  [ "$v" -eq 0 ] || { echo "scene: $v"; return 1; }
  local inked=1
  for n in "$@"; do
    [ "$n" = / ] && { inked=0; continue; }
    v=$(line "$win" "$n") || return 1
    if [ $inked = 1 ]; then [ "$v" -gt 400 ] || { echo "line $n: $v"; return 1; }
    else [ "$v" -eq 0 ] || { echo "line $n: $v"; return 1; }; fi
  done
}

# bar_at_rest WINDOW B...: buttons B of the page's bar (bottom right: the bar at (744, 460), button b at
# (748, 468 + 22 (b - 1)), 44 x 20) show the plate of a button at rest (sampleart's (70, 90, 150)), right of
# their marks; the bar's own colour there would mean that the bar lacks the button.
bar_at_rest() {
  local win=$1 b y; shift
  for b in "$@"; do
    y=$((478 + 22 * (b - 1)))
    near "$win" 786 $y 70 90 150 || { echo "button $b: $(pixel "$win" 786 $y)"; return 1; }
  done
}

for depth in 32 16; do
  start_game "$depth"
  park "$WIN"
  wait_for 15 page "$WIN" 0 1 / 2 3 4 || fail "$depth: the first message is not on the page: $(page "$WIN" 0 1 / 2 3 4)"
  # Alt+Enter re-makes every surface: the page is rebuilt from the backlog, in full screen and back.
  toggle_screen "$WIN" || fail "$depth: the window did not take the focus"
  wait_for 10 geometry_is "$WIN" 1280 1024 ||
    fail "$depth: Alt+Enter did not switch to full screen: $(geometry "$WIN")"
  park "$WIN"
  wait_for 10 page "$WIN" 0 1 / 2 3 4 || fail "$depth: the page is gone in full screen: $(page "$WIN" 0 1 / 2 3 4)"
  toggle_screen "$WIN" || fail "$depth: the window did not keep the focus"
  wait_for 10 geometry_is "$WIN" 800 600 ||
    fail "$depth: Alt+Enter did not return to the window: $(geometry "$WIN")"
  park "$WIN"
  wait_for 10 page "$WIN" 0 1 / 2 3 4 || fail "$depth: the page is gone after Alt+Enter: $(page "$WIN" 0 1 / 2 3 4)"
  xdotool key --window "$WIN" Return
  wait_for 10 page "$WIN" 0 1 3 / 2 4 || fail "$depth: the second message is not below the first: $(page "$WIN" 0 1 3 / 2 4)"
  # With two messages read, buttons 1 to 4 of the bar are at rest (button 4, the backlog, has a line to show).
  wait_for 5 bar_at_rest "$WIN" 1 2 3 4 ||
    fail "$depth: the bar's buttons are not at rest: $(bar_at_rest "$WIN" 1 2 3 4)"
  xdotool key --window "$WIN" Return
  wait_for 10 page "$WIN" 0 / 1 2 3 || fail "$depth: PAGE_CLEAR did not start a new page: $(page "$WIN" 0 / 1 2 3)"
  kill "$PID"
  wait_exit "$PID" 10 || fail "$depth: the program did not end on SIGTERM"
done
echo "text page: ok"
