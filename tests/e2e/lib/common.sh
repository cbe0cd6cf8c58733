# Shared by the end-to-end tests: a private X server, folders of their own, and waiting helpers.
# Sourced with the build folder as $1 of the test. Everything it starts is ended by cleanup.

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
PROG=$BUILD/briarchorus
TMP=$(mktemp -d /tmp/brc-e2e-XXXXXX)
XVFB_PID=
PIDS=()

# stop PID: SIGTERM, and SIGKILL after 5 s (a program that hangs).
stop() {
  local i
  kill "$1" 2>/dev/null || return 0
  for i in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

cleanup() {
  local p
  for p in "${PIDS[@]}"; do stop "$p"; done
  stop_xvfb
  [ -n "${KEEP_TMP:-}" ] && echo "kept $TMP" >&2 || rm -rf "$TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb at DEPTH bits (default 24) on a display it chooses itself (the first one free, claimed by binding
# its socket: two tests starting side by side never share one); sets DISPLAY once it answers. The server does
# not reset when its last client leaves: a program started again, or a client that connects in that moment,
# would find no display while it did.
start_xvfb() {
  local depth=${1:-24} n= i
  local fdfile=$TMP/xvfb.display
  : >"$fdfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x$depth -nolisten tcp -noreset 3>"$fdfile" >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for i in $(seq 300); do
    kill -0 "$XVFB_PID" 2>/dev/null || break
    # The number is written with its newline once the server listens (read fails on a line not yet whole).
    read -r n <"$fdfile" && break
    n=
    sleep 0.1
  done
  [ -n "$n" ] || fail "Xvfb did not start: $(cat "$TMP/xvfb.log")"
  export DISPLAY=":$n"
  wait_for 30 xdpyinfo || fail "Xvfb on $DISPLAY does not answer: $(cat "$TMP/xvfb.log")"
}

# stop_xvfb: ends the X server start_xvfb started, if any, as stop ends a program (SIGKILL after 5 s).
stop_xvfb() {
  [ -n "$XVFB_PID" ] || return 0
  stop "$XVFB_PID"
  XVFB_PID=
}

# start_wm: starts openbox on the display and waits until it has taken the screen (its check window named on
# the root), so that a program started next is managed from its first window on.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
start_wm() {
  openbox >"$TMP/openbox.log" 2>&1 &
  PIDS+=("$!")
  wait_for 30 wm_running || fail "openbox did not start: $(cat "$TMP/openbox.log")"
}

# with_cached NAME MAKER USER: runs USER with the folder BUILD/e2e-cache/NAME, which MAKER (given a folder
# to fill) makes once per build folder, and again when a tool of BUILD/tools or a file of sample/ is newer
# than it. Making and using happen under one lock: tests running side by side wait while one makes the
# data, and never see it half made or replaced. USER must copy what it may change.
CACHE=$BUILD/e2e-cache
with_cached() {
  local dir=$CACHE/$1
  mkdir -p "$CACHE" || return 1
  (
    flock 9 || exit 1
    if [ ! -f "$dir/.made" ] ||
      [ -n "$(find "$BUILD/tools" -maxdepth 1 -type f -newer "$dir/.made" -print -quit)" ] ||
      [ -n "$(find "$SRC/sample" -newer "$dir/.made" -print -quit)" ]; then
      rm -rf "$dir" "$dir.new" && mkdir -p "$dir.new" && "$2" "$dir.new" && touch "$dir.new/.made" &&
        mv "$dir.new" "$dir" || exit 1
    fi
    "$3" "$dir"
  ) 9>"$CACHE/.lock"
}

sample_make() { "$SRC/sample/make-sample.sh" "$BUILD" "$1" >/dev/null; }
# A copy of the cached sample as TMP/sample, and its settings naming that folder.
sample_copy() {
  cp -r "$1/sample" "$TMP/sample" && mkdir -p "$TMP/sample-config/Nolt" &&
    sed 's#^"\(Install\(Dir\|Src\)\)"=".*"$#"\1"="'"$TMP/sample"'"#' "$1/sample-config/Nolt/BRIARCHORUS.reg" \
      >"$TMP/sample-config/Nolt/BRIARCHORUS.reg"
}

# A sample game of this test's own: TMP/sample and its settings in TMP/sample-config.
make_sample() {
  with_cached sample sample_make sample_copy || fail "the sample could not be made"
  GAME=$TMP/sample
  export XDG_CONFIG_HOME=$TMP/sample-config
  mkdir -p "$TMP/run" && chmod 700 "$TMP/run"
  export XDG_RUNTIME_DIR=$TMP/run  # the single-instance lock of this test only
  export SDL_AUDIODRIVER=${BRC_E2E_AUDIODRIVER:-dummy}  # machines without a sound card start too
  REG=$XDG_CONFIG_HOME/Nolt/BRIARCHORUS.reg
}

# picture OUT.wip CONVERT-ARGS...: a 24-bit picture drawn by ImageMagick's convert with these arguments.
picture() {
  local out=$1; shift
  convert "$@" "$TMP/picture.png" || fail "ImageMagick"
  "$BUILD/tools/wipconv" towip "$out" "$TMP/picture.png" >/dev/null || fail "wipconv"
}

# make_chip FILE...: the game's CHIP.ARC of these pictures and of the ones every game holds (the window skin,
# the cursor, ...: what sampleart paints); a picture given here takes the place of sampleart's of that name.
make_chip() {
  CHIP_PICTURES=("$@")
  with_cached ui chip_make chip_pack || fail "CHIP.ARC could not be made"
}
chip_make() { "$BUILD/tools/sampleart" "$1" >/dev/null; }
# Packs CHIP_PICTURES and the pictures of the folder $1 that they do not replace into GAME/CHIP.ARC.
chip_pack() {
  local f names=" " files=()
  for f in "${CHIP_PICTURES[@]}"; do names+="$(basename "${f,,}") "; done
  for f in "$1"/*; do
    [ -f "$f" ] && [[ "$names" != *" $(basename "${f,,}") "* ]] && files+=("$f")
  done
  rm -f "$GAME/CHIP.ARC"
  "$BUILD/tools/arcpack" create "$GAME/CHIP.ARC" "${CHIP_PICTURES[@]}" "${files[@]}" >/dev/null
}

# wait_for SECONDS COMMAND...: 0 once the command succeeds; 1 when SECONDS of wall time have passed (a slow
# command, such as a screenshot on a loaded machine, does not stretch the wait).
wait_for() {
  local end=$((SECONDS + $1)); shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# wait_exit PID SECONDS: waits for a child to end; its status in EXIT_CODE. 1 when it did not end in time.
wait_exit() {
  local pid=$1 t=$2 i
  for i in $(seq $((t * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The X clients the tests call, each call bounded: one that never returns (a focus that is never given, a
# server held by another client on a loaded machine) becomes a failed try that the caller's wait repeats or
# reports, not a silent hang until the test's timeout. An empty argument is refused before any client runs:
# it is always an id that was not found, and `import -window ""` or `xwininfo -id ""` would wait for a click
# on the screen (holding the server meanwhile) instead of failing.
x_call() {
  local a
  for a in "${@:2}"; do
    [ -n "$a" ] || { echo "$1: an empty argument: $*" >&2; return 2; }
  done
  timeout -k 2 10 "$@"
}
xdotool() { x_call xdotool "$@"; }
xwininfo() { x_call xwininfo "$@"; }
xprop() { x_call xprop "$@"; }
xdpyinfo() { x_call xdpyinfo "$@"; }
# A window gone since it was found would make import, too, wait for a click: it is looked up first.
import() {
  local a prev=
  for a in "$@"; do
    if [ "$prev" = -window ] && [ "$a" != root ]; then xwininfo -id "$a" >/dev/null 2>&1 || return 1; fi
    prev=$a
  done
  x_call import "$@"
}

# find_window PID: sets WIN to the program's window if it is on show, and fails when it is not. The program's
# first window is a hidden one that SDL makes and destroys while it sets up the renderer, already with the
# title and the process id: only a viewable window is searched for, and WIN is the id this one search found.
find_window() {
  WIN=$(xdotool search --onlyvisible --pid "$1" --name '^BRIAR CHORUS$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}
# shown_or_ended PID: the program's window is on show (WIN holds it), or the program has ended.
shown_or_ended() { find_window "$1" || ! kill -0 "$1" 2>/dev/null; }

# wait_window PID OUTPUT [SECONDS] [WHAT]: waits for the window of the program PID (for SECONDS, 30 by default,
# or until the program ends) and sets WIN; else fails the test with WHAT and the program's OUTPUT file.
wait_window() {
  WIN=
  wait_for "${3:-30}" shown_or_ended "$1"
  [ -n "$WIN" ] || fail "${4:+$4: }the window did not appear: $(tail -n 30 "$2")"
}

# focus_window WINDOW: gives the window the keyboard focus unless it has it already; 1 when it never got it.
# When SDL takes a focus change it lets go of every key it holds that the server does not see held (a key
# sent with --window, say): a focus given here is left a moment to reach the program before keys follow.
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
focus_window() {
  local try
  has_focus "$1" && return 0
  for try in 1 2 3; do
    xdotool windowfocus "$1" 2>/dev/null
    if wait_for 2 has_focus "$1"; then sleep 0.5; return 0; fi
  done
  return 1
}

# toggle_screen WINDOW: Alt+Enter to the window, through the server's keyboard (the focus's window gets it):
# Alt is then held for the server too, and a focus change that SDL takes between Alt and Enter (the window
# manager's, around full screen) keeps it held.
toggle_screen() { focus_window "$1" && xdotool key alt+Return; }

# geometry WINDOW: "width height" of the window; geometry_is WINDOW W H: the window has that size.
geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
geometry_is() { [ "$(geometry "$1")" = "$2 $3" ]; }

# park WINDOW: the pointer (and the drawn cursor) to the frame's point (780, 20), the frame mapped onto the
# window as the program does (scaled and letterboxed in full screen).
park() {
  local ww wh
  read -r ww wh <<<"$(geometry "$1")"
  [ -n "$wh" ] || return 1
  xdotool mousemove --window "$1" $(python3 -c "
s = min($ww / 800, $wh / 600)
print(int((($ww - 800 * s) / 2) + 780 * s), int((($wh - 600 * s) / 2) + 20 * s))")
}

# scan WINDOW X Y W H R G B: of the frame rectangle (X, Y, W, H) (the frame mapped onto the window, letterboxed
# when scaled), the number of pixels that differ from (R, G, B) by more than 24 on some channel; then the box
# (left, top, width, height, in frame pixels) of the pixels within 24 of it on every channel and their number,
# in the window's pixels ("0 0 0 0 0" for none).
scan() {
  local geo ww wh
  geo=$(geometry "$1") && read -r ww wh <<<"$geo" && [ -n "$wh" ] || return 1
  import -window "$1" "$TMP/shot.png" 2>/dev/null || return 1
  python3 - "$TMP/shot.png" "$ww" "$wh" "${@:2}" <<'PY'
import subprocess, sys
png, ww, wh, x, y, w, h, R, G, B = sys.argv[1], *map(int, sys.argv[2:])
s = min(ww / 800, wh / 600)
ox, oy = (ww - 800 * s) / 2, (wh - 600 * s) / 2
X, Y, W, H = int(ox + x * s), int(oy + y * s), max(1, int(w * s)), max(1, int(h * s))
raw = subprocess.run(["convert", png, "-crop", f"{W}x{H}+{X}+{Y}", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
n, near = 0, []
for i in range(0, len(raw) - 2, 3):
    r, g, b = raw[i], raw[i + 1], raw[i + 2]
    if abs(r - R) > 24 or abs(g - G) > 24 or abs(b - B) > 24: n += 1
    else: near.append(i // 3)
if near:
    cols, rows = [p % W for p in near], [p // W for p in near]
    l, t = x + int(min(cols) / s), y + int(min(rows) / s)
    box = f"{l} {t} {x + int(max(cols) / s) - l + 1} {y + int(max(rows) / s) - t + 1} {len(near)}"
else:
    box = "0 0 0 0 0"
print(n, box)
PY
}
# count WINDOW X Y W H R G B: the pixels of the rectangle that differ from the colour (scan).
count() { local r; r=$(scan "$@") && echo "${r%% *}"; }
# near_box WINDOW X Y W H R G B: the box of the rectangle's pixels near the colour and their number (scan).
near_box() { local r; r=$(scan "$@") && echo "${r#* }"; }

# pixel WINDOW X Y: "r g b" of the window's pixel.
pixel() {
  import -window "$1" "$TMP/shot.png" 2>/dev/null || return 1
  convert "$TMP/shot.png" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null |
    sed -n 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# near WINDOW X Y R G B: the pixel is within 8 of the colour on each channel (16-bit quantisation).
near() {
  local p
  p=$(pixel "$1" "$2" "$3") || return 1
  [ -n "$p" ] || return 1
  set -- $p "$4" "$5" "$6"
  local i
  for i in 1 2 3; do
    local a=${!i} j=$((i + 3))
    local b=${!j}
    [ $((a > b ? a - b : b - a)) -le 8 ] || return 1
  done
}

# start_game DEPTH: starts the program in $GAME at DEPTH bits; sets PID and WIN once its window shows.
start_game() {
  (cd "$GAME" && BRIARCHORUS_DEPTH=$1 exec "$PROG") >"$TMP/run$1.out" 2>&1 &
  PID=$!
  PIDS+=("$PID")
  wait_window "$PID" "$TMP/run$1.out" 30 "$1"
}

# install_start FILE.txt: assembles the script into START.scr and makes it the game's only script.
install_start() {
  "$BUILD/tools/scrasm" "$1" "$TMP/START.scr" || fail "scrasm"
  rm -f "$GAME/RIO.ARC"
  "$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" >/dev/null || fail "arcpack"
}
