#!/usr/bin/env bash
# Where the window opens: "WndPos" holds the left and top of the window's frame (the decoration the window
# manager adds included), and the next start puts the frame there again. Without a window manager the frame
# is the client area. Checked with no window manager and under openbox: three starts with no move keep the
# window in place, a window moved by the window manager opens where it was left, and a switch to full screen
# and back returns it to its place.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
start_xvfb

# wnd_pos: "x y" of the WndPos value in the settings file (eight bytes, two little-endian signed 32-bit values).
wnd_pos() {
  local hex b
  hex=$(sed -n 's/^"WndPos"=hex:\([0-9a-f,]*\).*/\1/p' "$REG")
  [ -n "$hex" ] || return 1
  IFS=, read -ra b <<<"$hex"
  [ "${#b[@]}" -eq 8 ] || return 1
  local x=$((0x${b[3]}${b[2]}${b[1]}${b[0]})) y=$((0x${b[7]}${b[6]}${b[5]}${b[4]}))
  echo "$((x >= 2147483648 ? x - 4294967296 : x)) $((y >= 2147483648 ? y - 4294967296 : y))"
}

# set_wnd_pos X Y: stores WndPos (0 <= X, Y < 65536) in the settings file.
set_wnd_pos() {
  local v
  v=$(printf 'hex:%02x,%02x,00,00,%02x,%02x,00,00' $(($1 & 255)) $(($1 >> 8)) $(($2 & 255)) $(($2 >> 8)))
  sed -i '/^"WndPos"=/d' "$REG"
  echo "\"WndPos\"=$v" >>"$REG"
}

# frame_of WINDOW: "x y" of the window's frame on the screen: its top-level ancestor (the window manager's
# frame window, or the window itself when nothing reparented it).
frame_of() {
  local w=$1 parent root info
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$root" ] || return 1
  while :; do
    parent=$(xwininfo -children -id "$w" 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$parent" ] || return 1
    [ "$parent" = "$root" ] && break
    w=$parent
  done
  info=$(xwininfo -id "$w") || return 1
  awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}' <<<"$info"
}

# start: starts the program; sets PID and WIN once its window shows.
start() {
  (cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
  PID=$!
  PIDS+=("$PID")
  wait_window "$PID" "$TMP/run.out" 30 "$MODE"
}

# close: SIGTERM, which closes in order and writes the settings back.
close() {
  kill -TERM "$PID"
  wait_exit "$PID" 10 || fail "$MODE: SIGTERM did not close the program"
  [ "$EXIT_CODE" -eq 0 ] || fail "$MODE: exit code $EXIT_CODE: $(cat "$TMP/run.out")"
}

# frame_at X Y: the window's frame stands at (X, Y).
frame_at() { [ "$(frame_of "$WIN")" = "$1 $2" ]; }
frame_not_at() { local f; f=$(frame_of "$WIN") && [ "$f" != "$1 $2" ]; }

# check_mode X Y MOVE_X MOVE_Y: the whole check, with WndPos (X, Y) at the first start.
check_mode() {
  local i pos
  set_wnd_pos "$1" "$2"
  for i in 1 2 3; do
    start
    wait_for 5 frame_at "$1" "$2" || fail "$MODE: start $i: frame at $(frame_of "$WIN"), not at $1 $2"
    sleep 0.3  # late moves of the window manager's would show in the stored place
    close
    pos=$(wnd_pos) || fail "$MODE: start $i: no WndPos written: $(cat "$REG")"
    [ "$pos" = "$1 $2" ] || fail "$MODE: start $i: WndPos $pos after a start at $1 $2 with no move"
  done

  # Moved by the window manager: the frame's new place is stored and the next start opens there.
  start
  wait_for 5 frame_at "$1" "$2" || fail "$MODE: frame at $(frame_of "$WIN"), not at $1 $2"
  # A request that reaches the window manager before it has taken the window in may be dropped: asked again.
  local moved try
  for try in 1 2 3; do
    xdotool windowmove "$WIN" "$3" "$4"
    wait_for 3 frame_not_at "$1" "$2" && break
  done
  sleep 0.3
  moved=$(frame_of "$WIN") && [[ "$moved" =~ ^-?[0-9]+\ -?[0-9]+$ ]] ||
    fail "$MODE: the frame's place after the move to $3 $4 could not be read: '$moved'"
  [ "$moved" != "$1 $2" ] || fail "$MODE: xdotool did not move the window"
  close
  pos=$(wnd_pos)
  [ "$pos" = "$moved" ] || fail "$MODE: WndPos $pos after a move to $moved"
  start
  wait_for 5 frame_at $moved || fail "$MODE: after the move: frame at $(frame_of "$WIN"), not at $moved"

  # Full screen and back: the frame returns to its place.
  toggle_screen "$WIN" || fail "$MODE: the window did not take the focus"
  # Without a window manager SDL's full screen leaves the window where it is; with one it covers the screen.
  if [ "$MODE" = openbox ]; then
    wait_for 5 frame_at 0 0 || fail "$MODE: full screen: frame at $(frame_of "$WIN")"
  else
    sleep 0.5
  fi
  toggle_screen "$WIN" || fail "$MODE: the window did not keep the focus"
  wait_for 5 frame_at $moved || fail "$MODE: back from full screen: frame at $(frame_of "$WIN"), not at $moved"
  sleep 0.3
  close
  pos=$(wnd_pos)
  [ "$pos" = "$moved" ] || fail "$MODE: WndPos $pos after full screen and back at $moved"
}

MODE="no window manager"
check_mode 100 80 250 170

start_wm
MODE="openbox"
check_mode 100 80 250 170

# Started full screen, then windowed: the window comes out at WndPos, though it had no decoration before.
MODE="openbox, from full screen"
set_wnd_pos 60 50
sed -i 's/^"DisplayMode"=.*/"DisplayMode"=dword:00000001/' "$REG"
start
wait_for 5 frame_at 0 0 || fail "$MODE: full screen: frame at $(frame_of "$WIN")"
toggle_screen "$WIN" || fail "$MODE: the window did not take the focus"
wait_for 5 frame_at 60 50 || fail "$MODE: frame at $(frame_of "$WIN"), not at 60 50"
sleep 0.3
close
[ "$(wnd_pos)" = "60 50" ] || fail "$MODE: WndPos $(wnd_pos)"

echo "ok"
