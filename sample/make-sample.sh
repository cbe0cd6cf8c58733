#!/usr/bin/env bash
# Makes the sample game from sample/ into BUILD/sample/ and a settings file for it under BUILD/sample-config/
# (used as XDG_CONFIG_HOME, so a real game's settings are never touched). run.sh and the end-to-end tests use it.
#   sample/make-sample.sh BUILD [OUT]    the tools come from BUILD; the game and settings go to OUT (BUILD)
# Prints the game folder.
set -euo pipefail
build=$(cd "${1:?usage: make-sample.sh BUILD [OUT]}" && pwd)
out=$(cd "${2:-$build}" && pwd)
game=$out/sample
config=$out/sample-config
mkdir -p "$game" "$config/Nolt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# START: wait one frame, go back to the start (the sample plays until the player closes it).
# Script bytes are stored rotated left by two bits.
scr() {  # scr OUT HEXBYTE...
  local out=$1; shift
  local b
  : >"$out"
  for b in "$@"; do
    b=$((16#$b))
    printf "\\x$(printf %02x $(( ((b << 2) | (b >> 6)) & 255 )))" >>"$out"
  done
}
scr "$work/START.scr" 05 00 06 00 00 00 00
"$build/tools/arcpack" create "$game/RIO.ARC" "$work/START.scr" >/dev/null

# The settings: written once; the program writes them back at every close.
reg=$config/Nolt/BRIARCHORUS.reg
if [ ! -f "$reg" ]; then
  esc=${game//\\/\\\\}; esc=${esc//\"/\\\"}
  cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]
"InstallType"=dword:00000002
"InstallDir"="$esc"
"InstallSrc"="$esc"
"Volume"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00
"MsgSpeed"=dword:00000001
"AutoMsg"=dword:00000002
"DisplayMode"=dword:00000000
"SystemDraw"=dword:00000000
"FontName"="IPAGothic"
REG
fi
echo "$game"
