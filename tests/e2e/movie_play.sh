#!/usr/bin/env bash
# A script plays an 800 x 600 movie that holds it (mode byte 1) and then shows a grey background: the window
# shows the movie's colour blocks in their order, then the background (the script went on after the movie).
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
art=$TMP/art
mkdir -p "$art"
"$BUILD/tools/moviemake" "$GAME/movie800.mpg" --size 800x600 --seconds 3.8 --block 16 || fail "moviemake"
picture "$art/BG.wip" -size 800x600 xc:'rgb(100,100,100)'
make_chip "$art/BG.wip"
cat >"$art/START.txt" <<'SCR'
  MOVIE 1, "MOVIE800.MPG"    ; the name is found ignoring case; the script waits for the end
  BG_LOAD 0, 0, 0, 0, "bg"
  TRANSITION 0, 0
loop:
  WAIT
  GOTO loop
SCR
install_start "$art/START.txt"

start_xvfb

# The block colours of moviemake (red, green, blue, yellow, magenta, cyan), then the background.
colours=("220 40 40" "40 200 60" "40 60 220" "230 210 40" "200 50 200" "40 200 210" "100 100 100")

# classify R G B: the index of the colour within 40 on every channel, or "-".
classify() {
  local i c
  for i in "${!colours[@]}"; do
    set -- $1 $2 $3 ${colours[$i]}
    if [ $(( ($1 - $4) * ($1 - $4) < 1600 && ($2 - $5) * ($2 - $5) < 1600 && ($3 - $6) * ($3 - $6) < 1600 )) = 1 ]; then
      echo "$i"; return
    fi
  done
  echo "-"
}

(cd "$GAME" && exec "$PROG") >"$TMP/run.out" 2>&1 &
pid=$!
PIDS+=("$pid")
wait_window "$pid" "$TMP/run.out"
win=$WIN

seen=()
for i in $(seq 300); do
  import -window "$win" "$TMP/shot.png" 2>/dev/null || continue
  rgb=$(convert "$TMP/shot.png" -format "%[pixel:p{400,200}]" info: 2>/dev/null |
    sed -n -e 's/^s\{0,1\}rgba\{0,1\}(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' \
      -e 's/^gray(\([0-9]*\)).*/\1 \1 \1/p')
  [ -n "$rgb" ] || continue
  k=$(classify $rgb)
  [ "$k" = "-" ] && continue
  if [ ${#seen[@]} -eq 0 ] || [ "${seen[-1]}" != "$k" ]; then seen+=("$k"); fi
  [ "$k" = 6 ] && break
done
echo "seen: ${seen[*]}"
[ ${#seen[@]} -ge 4 ] || fail "too few of the movie's blocks were seen: ${seen[*]}"
[ "${seen[-1]}" = 6 ] || fail "the script did not go on to the background after the movie: ${seen[*]}"
prev=-1
for k in "${seen[@]}"; do
  [ "$k" -gt "$prev" ] || fail "the blocks came out of order: ${seen[*]}"
  prev=$k
done
kill "$pid"
wait_exit "$pid" 10 || fail "the program did not end on SIGTERM"
echo "movie play: ok"
