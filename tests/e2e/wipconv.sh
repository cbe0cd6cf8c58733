#!/usr/bin/env bash
# wipconv: PNG to WIP (24-bit with placement options, 8-bit mask) and back, compared pixel for pixel.
set -euo pipefail
build=$1
tool=$build/tools/wipconv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

convert -size 40x30 gradient:red-blue -depth 8 PNG24:a.png
convert -size 40x30 gradient:green-yellow -depth 8 PNG24:b.png
convert -size 16x8 gradient:black-white -depth 8 -type Grayscale g.png

"$tool" towip pic.wip a.png -x 3 -y -4 -t b.png
"$tool" topng pic.wip out.png all
[ "$(compare -metric AE a.png out-1.png null: 2>&1)" = "0" ] || { echo "frame 1 differs"; exit 1; }
[ "$(compare -metric AE b.png out-2.png null: 2>&1)" = "0" ] || { echo "frame 2 differs"; exit 1; }
"$tool" topng pic.wip two.png 2
cmp out-2.png two.png
# Frame 2's record: x 3, y -4, transparent 1 (bytes 8 + 24 + 8 .. + 20).
[ "$(od -An -tx1 -j40 -N12 pic.wip | tr -d ' \n')" = "03000000fcffffff01000000" ] || { echo "frame record"; exit 1; }

"$tool" towip -8 mask.msk g.png
"$tool" topng -i mask.msk mask.png
[ "$(compare -metric AE g.png mask.png null: 2>&1)" = "0" ] || { echo "mask indices differ"; exit 1; }

if "$tool" topng pic.wip none.png 3 2>/dev/null; then echo "frame 3 accepted"; exit 1; fi
if "$tool" towip bad.wip missing.png 2>/dev/null; then echo "missing input accepted"; exit 1; fi
echo ok
