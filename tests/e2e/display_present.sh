#!/usr/bin/env bash
# Presentation under a virtual X server at 32 and 16 bits: a picture drawn into the back buffer reaches the
# window's pixels (captured with ImageMagick's import).
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

# The colour of pixel X,Y of a PNG as "r,g,b" (0..255).
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }

# near GOT WANT TOLERANCE: every channel of GOT within TOLERANCE of WANT. At 16 bits the capture of a
# 5-bit channel may read one step (8) off.
near() {
  local IFS=, g w i
  read -r -a g <<<"$1"; read -r -a w <<<"$2"
  for i in 0 1 2; do
    local d=$(( ${g[i]} - ${w[i]} )); [ $d -lt 0 ] && d=$(( -d ))
    [ $d -le "$3" ] || return 1
  done
}

for xdepth in 24 16; do
  start_xvfb "$xdepth"
  want=$([ "$xdepth" = 24 ] && echo 32 || echo 16)
  tolerance=$([ "$xdepth" = 24 ] && echo 0 || echo 8)
  ready=$TMP/ready-$xdepth
  BRC_E2E_PRESENT_READY=$ready "$BUILD/tests/test_display" --gtest_filter=DisplayWindowTest.* >"$TMP/show-$xdepth.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  wait_for 15 test -f "$ready" || fail "$xdepth bits: the picture was not shown: $(cat "$TMP/show-$xdepth.out")"
  wait_for 10 find_window "$pid" || fail "$xdepth bits: no window"
  import -window "$WIN" "$TMP/shot-$xdepth.png" || fail "$xdepth bits: capture failed"
  touch "$ready.done"
  wait_exit "$pid" 20 || fail "$xdepth bits: the test program did not end"
  [ "$EXIT_CODE" -eq 0 ] || fail "$xdepth bits: $(cat "$TMP/show-$xdepth.out")"
  grep -q "display depth $want" "$TMP/show-$xdepth.out" || fail "$xdepth bits: $(grep 'display depth' "$TMP/show-$xdepth.out")"
  for spec in "200 150 255,0,0" "600 150 0,255,0" "200 450 0,0,255" "600 450 255,255,255" "399 299 255,0,0" \
              "400 300 255,255,255"; do
    set -- $spec
    got=$(pixel "$TMP/shot-$xdepth.png" "$1" "$2")
    near "$got" "$3" "$tolerance" || fail "$xdepth bits: pixel $1,$2 is $got, not $3"
  done
  grep 'frames sent' "$TMP/show-$xdepth.out"
  stop_xvfb
done
echo "ok"
