#!/usr/bin/env bash
# The program under a virtual X server: its window, a second start, SIGTERM, and the start-up refusals.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample

# No settings file: text 11 on standard error, before any window (no display is even tried).
(cd "$GAME" && XDG_CONFIG_HOME=$TMP/empty-config DISPLAY= "$PROG") >"$TMP/nosettings.out" 2>&1
code=$?
[ $code -ne 0 ] || fail "no settings: exit code $code"
grep -q 'レジストリエラーです' "$TMP/nosettings.out" || fail "no settings: text 11 missing: $(cat "$TMP/nosettings.out")"
grep -q 'no display' "$TMP/nosettings.out" && fail "no settings: the display was opened first"

# No display: a clear error, no crash.
(cd "$GAME" && DISPLAY= WAYLAND_DISPLAY= "$PROG") >"$TMP/nodisplay.out" 2>&1
code=$?
[ $code -eq 1 ] || fail "no display: exit code $code"
grep -q 'no display available' "$TMP/nodisplay.out" || fail "no display: $(cat "$TMP/nodisplay.out")"

start_xvfb

# No settings file with a display: text 11 is also shown on screen, before any window, until OK is pressed.
(cd "$GAME" && XDG_CONFIG_HOME=$TMP/empty-config exec "$PROG") >"$TMP/nosettings-x.out" 2>&1 &
boxed=$!
PIDS+=("$boxed")
# The box's title is UTF-8 only, which xdotool's search does not read: found through xwininfo, and only once
# it is on show (a key sent to a window not yet mapped is lost).
box_of() {
  local tree w
  tree=$(xwininfo -root -tree) || return 1
  for w in $(sed -n 's/^ *\(0x[0-9a-f]*\) "BRIAR CHORUS".*/\1/p' <<<"$tree"); do
    xwininfo -id "$w" | grep -q 'Map State: IsViewable' && { echo "$w"; return 0; }
  done
  return 1
}
wait_for 30 box_of || fail "no settings: no box on the display: $(cat "$TMP/nosettings-x.out")"
kill -0 "$boxed" 2>/dev/null || fail "no settings: the program ended without waiting for the box"
# answer_box: Return to the box; true once the program has ended (a key the box was not yet reading is sent again).
boxed_ended() { ! kill -0 "$boxed" 2>/dev/null; }
answer_box() {
  local w
  w=$(box_of) && xdotool key --window "$w" Return
  wait_for 1 boxed_ended
}
wait_for 10 answer_box
wait_exit "$boxed" 10 || fail "no settings: the box did not close with Return"
[ "$EXIT_CODE" -eq 1 ] || fail "no settings under a display: exit code $EXIT_CODE"
grep -q 'レジストリエラーです' "$TMP/nosettings-x.out" || fail "no settings: text 11 not on standard error too"

(cd "$GAME" && exec "$PROG") >"$TMP/first.out" 2>&1 &
first=$!
PIDS+=("$first")
wait_window "$first" "$TMP/first.out"
win=$WIN
[ "$(xdotool getwindowname "$win")" = "BRIAR CHORUS" ] || fail "title: $(xdotool getwindowname "$win")"
geometry_is "$win" 800 600 || fail "client area $(geometry "$win")"

# A second start raises the first and ends with 0, without reading the settings.
mv "$REG" "$REG.away"
(cd "$GAME" && exec "$PROG") >"$TMP/second.out" 2>&1 &
second=$!
wait_exit "$second" 10 || fail "the second start did not end"
[ "$EXIT_CODE" -eq 0 ] || fail "second start exit code $EXIT_CODE: $(cat "$TMP/second.out")"
mv "$REG.away" "$REG"
kill -0 "$first" 2>/dev/null || fail "the first program ended"
find_window "$first" || fail "the first window is gone"

# Alt+Enter switches to full screen; the setting follows and is written at the close.
toggle_screen "$win" || fail "the window did not take the focus"

# SIGTERM closes in order: the system save and the settings are written back.
sleep 0.5
kill -TERM "$first"
wait_exit "$first" 10 || fail "SIGTERM did not close the program"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code after SIGTERM: $EXIT_CODE: $(cat "$TMP/first.out")"
grep -qF "\"InstallDir\"=\"$GAME\"" "$REG" || fail "settings written back without InstallDir: $(cat "$REG")"
grep -qE '^"DisplayMode"=(hex:01,00,00,00|dword:00000001)' "$REG" || fail "Alt+Enter not recorded: $(cat "$REG")"
[ "$(stat -c %s "$GAME/savedata/save00")" = 516000 ] || fail "save00 missing or of the wrong size"

echo "ok"
