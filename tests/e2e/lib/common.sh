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
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  [ -n "${KEEP_TMP:-}" ] && echo "kept $TMP" >&2 || rm -rf "$TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on the first free display number from 90 on, at DEPTH bits (default 24); sets DISPLAY.
start_xvfb() {
  local n depth=${1:-24}
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x$depth -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 50); do
      if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; return 0; fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  done
  fail "no free display for Xvfb"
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
# reports, not a silent hang until the test's timeout. A client meant to run on (xprop -spy) is started
# with `command`.
xdotool() { timeout 10 xdotool "$@"; }
xwininfo() { timeout 10 xwininfo "$@"; }
xprop() { timeout 10 xprop "$@"; }
import() { timeout 10 import "$@"; }

window_of() { xdotool search --pid "$1" --name '^BRIAR CHORUS$' 2>/dev/null | head -n 1; }

# focus_window WINDOW: gives the window the keyboard focus unless it has it already.
focus_window() {
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $1 ]" || xdotool windowfocus --sync "$1" 2>/dev/null
}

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
  wait_for 15 window_of "$PID" || fail "$1: the window did not appear: $(cat "$TMP/run$1.out")"
  WIN=$(window_of "$PID")
}

# install_start FILE.txt: assembles the script into START.scr and makes it the game's only script.
install_start() {
  "$BUILD/tools/scrasm" "$1" "$TMP/START.scr" || fail "scrasm"
  rm -f "$GAME/RIO.ARC"
  "$BUILD/tools/arcpack" create "$GAME/RIO.ARC" "$TMP/START.scr" >/dev/null || fail "arcpack"
}
