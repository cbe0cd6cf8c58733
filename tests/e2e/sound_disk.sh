#!/usr/bin/env bash
# Sound end to end: the program under a virtual X server with SDL's disk audio driver. A script plays music
# from "bgm.arc"; the output file holds it at the level the music volume asks for (two runs, volumes 1000
# and 250: a quarter of the amplitude), and with the music group muted nothing is heard. A quick save plays
# its sound from the sample's "se.arc".
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"

make_sample
src=$TMP/scripts
mkdir -p "$src"
cat >"$src/START.txt" <<'SCR'
  BGM_PLAY 0, 0, "bgm01"
start:
  WAIT
  GOTO start
SCR
install_start "$src/START.txt"
cp "$REG" "$TMP/reg.base"

start_xvfb

# run NAME VOLUME-HEX MUTE-HEX [FILE]: plays for a while (from the moment the game has written FILE, when one
# is named), closes, and prints the RMS of the output after its first sound (0 for a silent file).
run() {
  sed -e "s/^\"Volume\"=.*/\"Volume\"=hex:e8,03,00,00,e8,03,00,00,$2/" "$TMP/reg.base" >"$REG"
  echo "\"Mute\"=hex:00,00,00,00,00,00,00,00,$3" >>"$REG"
  local out=$TMP/$1.raw
  (cd "$GAME" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$out SDL_DISKAUDIODELAY=20 exec "$PROG") \
    >"$TMP/$1.out" 2>&1 &
  local pid=$!
  PIDS+=("$pid")
  wait_window "$pid" "$TMP/$1.out" 30 "$1"
  [ -z "${4:-}" ] || wait_for 30 test -s "$4" || fail "$1: $4 was not written: $(cat "$TMP/$1.out")"
  sleep 3
  kill -TERM "$pid"
  wait_exit "$pid" 10 || fail "$1: did not close"
  [ "$EXIT_CODE" -eq 0 ] || fail "$1: exit code $EXIT_CODE: $(cat "$TMP/$1.out")"
  [ -s "$out" ] || fail "$1: no output file"
  python3 - "$out" <<'PY'
import sys, array, math
a = array.array('h'); a.frombytes(open(sys.argv[1], 'rb').read()[: (1 << 30)])
a = a[: len(a) // 2 * 2]
first = next((i for i, v in enumerate(a) if v), None)
if first is None: print(0); sys.exit()
part = a[first: first + 2 * 44100]  # one second of stereo after the first sound
print(round(math.sqrt(sum(v * v for v in part) / len(part)), 1))
PY
}

loud=$(run full "e8,03,00,00" "00,00,00,00") || exit 1
quiet=$(run quarter "fa,00,00,00" "00,00,00,00") || exit 1
muted=$(run muted "e8,03,00,00" "01,00,00,00") || exit 1
echo "RMS at volume 1000: $loud, at 250: $quiet, muted: $muted"
python3 -c "import sys; l, q = $loud, $quiet; sys.exit(0 if l > 1000 and 0.2 < q / l < 0.3 else 1)" ||
  fail "the music's level does not follow its volume (1000: $loud, 250: $quiet)"
[ "$muted" = 0 ] || fail "the muted music was heard: RMS $muted"

# A quick save is heard: the sample's "se.arc" holds its sound beside the script's effect and the menu's.
cat >"$src/START.txt" <<'SCR'
  TIMER_START 5
  WAIT
  QUICK_SAVE
start:
  WAIT
  GOTO start
SCR
install_start "$src/START.txt"
sounds=$("$BUILD/tools/arcpack" list "$GAME/se.arc" | cut -f2 | sort | tr '\n' ' ')
[ "$sounds" = "popup.ogg qsave.ogg se01.ogg " ] || fail "the sample's se.arc holds: $sounds"
saved=$(run quicksave "e8,03,00,00" "00,00,00,00" "$GAME/savedata/save99") || exit 1
[ -s "$GAME/savedata/save99" ] || fail "the quick save was not written: $(cat "$TMP/quicksave.out")"
echo "RMS of the quick save's sound: $saved"
python3 -c "import sys; sys.exit(0 if $saved > 500 else 1)" || fail "the quick save was not heard: RMS $saved"
echo "ok"
