#!/usr/bin/env bash
# A script sets global variables through IF, VAR, GOTO, CALL and JUMP and ends with QUIT: the program closes by
# itself, and "save00" then holds those values at their offsets.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
src=$TMP/scripts
mkdir -p "$src"
cat >"$src/START.txt" <<'SCR'
  VAR 1, 1000, 0, 7          ; v1000 = 7
  IF 1000 == 7, skip1        ; true: falls through
  VAR 1, 1001, 0, 11         ; v1001 = 11
skip1:
  IF 1000 != 7, skip2        ; false: skips
  VAR 1, 1002, 0, 99
skip2:
  GOTO over
  VAR 1, 1003, 0, 99         ; jumped over
over:
  CALL "SUB"
  VAR 2, 1004, 0, 5          ; after the return: v1004 = 100 + 5
  JUMP "NEXT"
  VAR 1, 1006, 0, 99         ; never reached
SCR
cat >"$src/SUB.txt" <<'SCR'
  VAR 1, 1004, 0, 100
  VAR 1, 2999, 0, -2
  RETURN
SCR
cat >"$src/NEXT.txt" <<'SCR'
  VAR 3, 1005, 0, 1          ; v1005 = 0 - 1
  QUIT
SCR
for s in START SUB NEXT; do
  "$BUILD/tools/scrasm" "$src/$s.txt" "$src/$s.scr" || fail "scrasm $s"
done
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$src/START.scr" "$src/SUB.scr" "$src/NEXT.scr" >/dev/null || fail "arcpack"

start_xvfb
(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_exit "$pid" 20 || fail "the program did not close by itself: $(cat "$TMP/run.out")"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: $(cat "$TMP/run.out")"

save=$GAME/savedata/save00
[ "$(stat -c %s "$save")" = 516000 ] || fail "save00 missing or of the wrong size"
i16() {  # i16 VARIABLE: the signed value stored for a global variable
  od -An -t d2 -j $((($1 - 1000) * 2)) -N 2 --endian=little "$save" | tr -d ' '
}
expect() { [ "$(i16 "$1")" = "$2" ] || fail "v$1 = $(i16 "$1"), expected $2"; }
expect 1000 7
expect 1001 11
expect 1002 0
expect 1003 0
expect 1004 105
expect 1005 -1
expect 1006 0
expect 2999 -2
echo "ok"
