#!/usr/bin/env bash
# ./run.sh as a new player runs it: the committed tree cloned into a fresh folder, nothing built there yet.
# run.sh must build everything the sample needs, make the sample and open the window, which must show the
# sample's scene (not a blank frame). Needs no network: the packages are installed by then.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

SOURCE=${BRC_SOURCE_DIR:-$SRC}
git clone -q "$SOURCE" "$TMP/clone" || fail "git clone of $SOURCE failed"
start_xvfb
mkdir -p "$TMP/run" && chmod 700 "$TMP/run"
(
  cd "$TMP/clone" &&
    XDG_RUNTIME_DIR=$TMP/run SDL_AUDIODRIVER=dummy exec ./run.sh
) >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")

# The whole tree builds first: wait for the window as long as a build on a busy machine may take.
wait_window "$pid" "$TMP/run.out" 780
win=$WIN

# The sample fades its scene in: the frame is captured until it shows more than one colour.
shown=
for i in $(seq 40); do
  if import -window "$win" "$TMP/shot.png" 2>/dev/null; then
    colours=$(convert "$TMP/shot.png" -format '%k' info: 2>/dev/null || echo 0)
    if [ "${colours:-0}" -gt 1 ]; then shown=$colours; break; fi
  fi
  sleep 0.5
done
[ -n "$shown" ] || fail "the window shows a blank frame: $(tail -n 20 "$TMP/run.out")"

kill -TERM "$pid"
wait_exit "$pid" 20 || fail "the program did not close on SIGTERM"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after SIGTERM: $(tail -n 20 "$TMP/run.out")"
echo "ok: $shown colours shown"
