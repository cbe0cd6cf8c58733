#!/usr/bin/env bash
# The player answers the game: a click on a message being typed out shows it whole and a second click releases
# it; Ctrl held skips messages already read (SkipType 1) and not unread ones; a choice taken by a click on its
# row and one taken by Down and Return each set the variable that their action names, and the game then shows
# that option's line. Each stage of the script shows a background of its own colour, read above the window
# (the pointer stays off the pixels read); the variables are read from "save00" after the close.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
for c in flat:200,180,40 red:200,40,40 green:40,160,40 blue:40,40,200 cyan:0,200,200 magenta:200,0,200; do
  picture "$art/${c%%:*}.wip" -size 800x600 "xc:rgb(${c#*:})"
done
make_chip "$art"/*.wip
cat >"$art/START.txt" <<'SCR'
  BG_LOAD 0, 0, 0, 0, "flat"
  TRANSITION 0, 0
  MSG 1, 0, "WWWWWWWWWW MMMMMMMMMM WWWWWWWWWW MMMMMMMMMM"
  BG_LOAD 0, 0, 0, 0, "red"
  TRANSITION 0, 0
passage:
  MSG 10, 0, "Passage one."
  MSG 11, 0, "Passage two."
  VAR 2, 1001, 0, 1
  IF 1001 == 1, after          ; true after the first pass: the passage once more, now read
  BG_LOAD 0, 0, 0, 0, "green"
  TRANSITION 0, 0
  GOTO passage
after:
  BG_LOAD 0, 0, 0, 0, "blue"
  TRANSITION 0, 0
  MSG 20, 0, "Which way?"
  CHOICE 21 "Left" var 1, 1002, 0, 1 | 22 "Right" var 1, 1002, 0, 2
  IF 1002 == 1, right1
  BG_LOAD 0, 0, 0, 0, "cyan"
  TRANSITION 0, 0
  MSG 23, 0, "Left it is."
  GOTO second
right1:
  BG_LOAD 0, 0, 0, 0, "magenta"
  TRANSITION 0, 0
  MSG 24, 0, "Right it is."
second:
  BG_LOAD 0, 0, 0, 0, "flat"
  TRANSITION 0, 0
  MSG 30, 0, "Once more?"
  CHOICE 31 "Left" var 1, 1003, 0, 1 | 32 "Right" var 1, 1003, 0, 2
  IF 1003 == 1, right2
  BG_LOAD 0, 0, 0, 0, "cyan"
  TRANSITION 0, 0
  MSG 33, 0, "Left again."
  GOTO done
right2:
  BG_LOAD 0, 0, 0, 0, "magenta"
  TRANSITION 0, 0
  MSG 34, 0, "Right again."
done:
  WAIT
  GOTO done
SCR
install_start "$art/START.txt"
# The slowest reveal (about ten characters a second), skipping only what was read, the window at the bottom.
sed -i 's/^"MsgSpeed"=.*/"MsgSpeed"=dword:00000000/' "$REG"
echo '"SkipType"=dword:00000001' >>"$REG"
grep -q '^"MsgPos"=hex:00,00,00,00,cc,01,00,00' "$REG" || fail "the sample's settings do not place the window"

start_xvfb
xdotool mousemove 0 0

# scene WINDOW "R G B": the background above the window has that colour.
scene() { [ "$(pixel "$1" 100 100)" = "$2" ]; }
# ink WINDOW X: the text line of the window holds glyph pixels between X and X + 100 (white: brighter than the
# panel, also while it fades in over the yellow scene).
ink() {
  import -window "$1" "$TMP/ink.png" 2>/dev/null || return 1
  local n
  n=$(convert "$TMP/ink.png" -crop 100x22+"$2"+512 +repage -colorspace Gray -threshold 75% -format '%[fx:mean*w*h]' info:)
  [ "${n%.*}" -gt 20 ]
}
# The pointer goes in first and rests, so that the game owns it when the button goes down.
click() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.2; xdotool click 1; }

(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/run.out"
win=$WIN
focus_window "$win" || fail "the window did not take the focus"

# A click on the message being typed out shows it whole; it stays until the second click.
wait_for 10 ink "$win" 156 || fail "the message did not start"
ink "$win" 480 && fail "the message was already whole before the click"
click 100 300
wait_for 2 ink "$win" 480 || fail "the first click did not show the whole message"
sleep 0.5
scene "$win" "200 180 40" || fail "the first click released the message: $(pixel "$win" 100 100)"
click 100 300
wait_for 5 scene "$win" "200 40 40" || fail "the second click did not release the message: $(pixel "$win" 100 100)"

# Ctrl held over an unread message does not skip it; the passage is read with clicks.
xdotool keydown --window "$win" Control_L
sleep 1
xdotool keyup --window "$win" Control_L
wait_for 5 ink "$win" 156 || fail "the passage's first line is missing"
scene "$win" "200 40 40" || fail "Ctrl skipped unread text: $(pixel "$win" 100 100)"
for i in 1 2 3 4; do click 100 300; sleep 0.3; done
wait_for 5 scene "$win" "40 160 40" || fail "the passage did not end with clicks: $(pixel "$win" 100 100)"
# The same passage again, read now: Ctrl held skips it to its end.
sleep 1
scene "$win" "40 160 40" || fail "the read passage went on without Ctrl"
xdotool keydown --window "$win" Control_L
wait_for 5 scene "$win" "40 40 200" || fail "Ctrl did not skip the read passage: $(pixel "$win" 100 100)"
xdotool keyup --window "$win" Control_L

# The question, then the choice: a click on the second row ("Right").
wait_for 5 ink "$win" 156 || fail "the question is missing"
click 100 300
click 100 300
sleep 1  # the rows slide in and the pointer glides to them
click 400 260
wait_for 5 scene "$win" "200 0 200" || fail "the click on \"Right\" did not lead to its line: $(pixel "$win" 100 100)"
wait_for 5 ink "$win" 156 || fail "the line of \"Right\" is missing"

# The keys from here: Return through the line and the next question, then Down and Return take "Left".
xdotool mousemove 0 0
for i in 1 2; do xdotool key --window "$win" Return; sleep 0.3; done
wait_for 5 scene "$win" "200 180 40" || fail "Return did not reach the second question: $(pixel "$win" 100 100)"
for i in 1 2; do xdotool key --window "$win" Return; sleep 0.3; done
sleep 1
xdotool key --window "$win" Down
sleep 0.3
xdotool key --window "$win" Return
wait_for 5 scene "$win" "0 200 200" || fail "Down and Return did not lead to the line of \"Left\": $(pixel "$win" 100 100)"
wait_for 5 ink "$win" 156 || fail "the line of \"Left\" is missing"

kill -TERM "$pid"
wait_exit "$pid" 10 || fail "SIGTERM did not close the program"
save=$GAME/savedata/save00
[ -f "$save" ] || fail "no save00"
i16() { od -An -t d2 -j $((($1 - 1000) * 2)) -N 2 --endian=little "$save" | tr -d ' '; }
[ "$(i16 1002)" = 2 ] || fail "the click on \"Right\" set v1002 = $(i16 1002)"
[ "$(i16 1003)" = 1 ] || fail "Down and Return on \"Left\" set v1003 = $(i16 1003)"
echo "input dispatch: ok"
