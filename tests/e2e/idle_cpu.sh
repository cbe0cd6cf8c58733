#!/usr/bin/env bash
# Idle cost: while nothing on the screen changes (a still scene waiting on the script's timer), the program
# takes at most 2% of one core over 20 seconds. Prints the share.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

# A cost measured on sanitized or unoptimised code says nothing about the program's.
if grep -qE '^(BRC_SANITIZE:BOOL=ON|CMAKE_BUILD_TYPE:STRING=Debug)' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: not an optimised build"
  exit 0
fi

make_sample
src=$TMP/scripts
mkdir -p "$src"
cat >"$src/START.txt" <<'SCR'
  TIMER_START 255            ; 25.5 s: the script waits on its timer (then a frame at a time); nothing is drawn
start:
  WAIT
  GOTO start
SCR
"$BUILD/tools/scrasm" "$src/START.txt" "$src/START.scr" || fail "scrasm"
rm -f "$GAME/RIO.ARC"
"$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$src/START.scr" >/dev/null || fail "arcpack"

start_xvfb
(cd "$GAME" && exec "$PROG") >"$TMP/idle.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/idle.out"
sleep 2

# CPU time (user + system) of the process in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
# A machine busy with other work makes every wake-up dearer: up to three windows of 20 s are measured, and
# the first at or below 2% ends the test.
passed=0
for window in 1 2 3; do
  t0=$(ticks); s0=$(date +%s.%N)
  sleep 20
  t1=$(ticks); s1=$(date +%s.%N)
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$TMP/idle.out")"
  share=$(python3 -c "print(round(100.0 * ($t1 - $t0) / $hz / ($s1 - $s0), 2))")
  echo "idle CPU share over $(python3 -c "print(round($s1 - $s0, 1))") s (window $window): $share% of one core"
  if python3 -c "import sys; sys.exit(0 if $share <= 2.0 else 1)"; then passed=1; break; fi
done
kill -TERM "$pid"
wait_exit "$pid" 10 || fail "did not close"
[ "$passed" = 1 ] || fail "idle CPU share above 2% in every window"
echo "ok"
