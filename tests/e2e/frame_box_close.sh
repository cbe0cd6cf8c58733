#!/usr/bin/env bash
# A close request while a message box is up: the box a script error shows (text 15 for a missing movie)
# waits for the player, and SIGTERM ends it and closes the program in order within 2 s, "save00" holding
# the global variables the script set.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
cat >"$TMP/START.txt" <<'SCR'
  VAR 1, 1000, 0, 4321
  VAR 1, 2999, 0, -7
  MOVIE 0, "nothere.mpg"     ; text 15; play would go on once the box is answered
loop:
  WAIT
  GOTO loop
SCR
install_start "$TMP/START.txt"

start_xvfb
(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
# The box is a window of a process of the program's own: the program's child.
box_process() { pgrep -P "$pid" | head -n 1; }
# box_window: the box is on the display; box_gone: it is not (and the display answered).
box_window() { local t; t=$(xwininfo -root -tree) && grep -q 'スクリプト実行エラー' <<<"$t"; }
box_gone() { local t; t=$(xwininfo -root -tree) && ! grep -q 'スクリプト実行エラー' <<<"$t"; }
wait_for 30 box_window || fail "no box on the display: $(cat "$TMP/run.out"; xwininfo -root -tree)"
box=$(box_process)
[ -n "$box" ] || fail "the box is not the program's child"
grep -q 'ファイル\[nothere.mpg\]がオープンできません' "$TMP/run.out" || fail "text 15 missing: $(cat "$TMP/run.out")"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box"

kill -TERM "$pid"
wait_exit "$pid" 2 || fail "SIGTERM did not end the box and close the program within 2 s"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: $(cat "$TMP/run.out")"
kill -0 "$box" 2>/dev/null && fail "the box process outlived the program"
wait_for 5 box_gone || fail "the box stayed on the display"

save=$GAME/savedata/save00
[ "$(stat -c %s "$save" 2>/dev/null)" = 516000 ] || fail "save00 missing or of the wrong size"
i16() { od -An -t d2 -j $((($1 - 1000) * 2)) -N 2 --endian=little "$save" | tr -d ' '; }
[ "$(i16 1000)" = 4321 ] || fail "v1000 = $(i16 1000)"
[ "$(i16 2999)" = -7 ] || fail "v2999 = $(i16 2999)"
echo "ok"
