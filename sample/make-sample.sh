#!/usr/bin/env bash
# Makes the sample game from sample/ into BUILD/sample/ and a settings file for it under BUILD/sample-config/
# (used as XDG_CONFIG_HOME, so a real game's settings are never touched). run.sh and the end-to-end tests use it.
#   sample/make-sample.sh BUILD [OUT]    the tools come from BUILD; the game and settings go to OUT (BUILD)
# Prints the game folder.
set -euo pipefail
build=$(cd "${1:?usage: make-sample.sh BUILD [OUT]}" && pwd)
out=$(cd "${2:-$build}" && pwd)
src=$(cd "$(dirname "$0")" && pwd)
game=$out/sample
config=$out/sample-config
mkdir -p "$game" "$config/Nolt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every script of the sample is assembled from its text form (sample/*.txt) and packed into RIO.ARC.
scripts=()
for txt in "$src"/*.txt; do
  name=$(basename "$txt" .txt)
  "$build/tools/scrasm" "$txt" "$work/$name.scr"
  scripts+=("$work/$name.scr")
done
rm -f "$game/RIO.ARC"
# The text colour list goes with the scripts.
"$build/tools/arcpack" create "$game/RIO.ARC" "${scripts[@]}" "$src/txtcolor.def" >/dev/null

# The sample's sounds, made by oggmake: music in 5.1 (bgm.arc), a voice (voice.arc), and in se.arc the script's
# effect, the quick-save sound and the popup menu's opening sound.
"$build/tools/oggmake" "$work/bgm01.ogg" chord --channels 6 --seconds 12 --amp 0.5
"$build/tools/oggmake" "$work/v001.ogg" sine --seconds 1.5 --freq 330 --amp 0.5
"$build/tools/oggmake" "$work/se01.ogg" sine --seconds 0.4 --freq 1320 --amp 0.4
"$build/tools/oggmake" "$work/qsave.ogg" sine --seconds 0.15 --freq 1760 --amp 0.3
"$build/tools/oggmake" "$work/popup.ogg" sine --seconds 0.12 --freq 880 --amp 0.3
for pair in bgm:bgm01 voice:v001 se:se01+qsave+popup; do
  files=()
  for f in $(echo "${pair#*:}" | tr + ' '); do files+=("$work/$f.ogg"); done
  rm -f "$game/${pair%%:*}.arc"
  "$build/tools/arcpack" create "$game/${pair%%:*}.arc" "${files[@]}" >/dev/null
done

# The sample's movies, made by moviemake: three seconds of colour blocks with a tone, at the window's size and
# at a smaller one that the engine scales.
"$build/tools/moviemake" "$game/movie800.mpg" --size 800x600 --seconds 3 --block 12
"$build/tools/moviemake" "$game/movie400.mpg" --size 400x300 --seconds 3 --block 12 --tone 660

# --- Pictures: everything sampleart paints (pictures, masks, animations, ...) goes into CHIP.ARC. ---
mkdir -p "$work/chip"
"$build/tools/sampleart" "$work/chip"
# Effect animations: what sampleart paints under effect/ goes into effect.arc instead.
rm -f "$game/effect.arc"
"$build/tools/arcpack" create "$game/effect.arc" "$work"/chip/effect/* >/dev/null
rm -r "$work/chip/effect"
rm -f "$game/CHIP.ARC"
"$build/tools/arcpack" create "$game/CHIP.ARC" "$work"/chip/* >/dev/null
# --- End of the pictures. ---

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
"EnableJoyPad"=dword:00000001
"MsgPos"=hex:00,00,00,00,cc,01,00,00
"FontName"="IPAGothic"
REG
fi
echo "$game"
