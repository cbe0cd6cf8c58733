#!/usr/bin/env bash
# The script assembler as a program: a source becomes a rotated ".scr" file; a bad source fails with its line.
set -euo pipefail
build=$1
tool=$build/tools/scrasm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'start: VAR 1, 1, 0, 1\nGOTO start\nEND\n' > "$work/ok.txt"
"$tool" "$work/ok.txt" "$work/ok.scr"
# VAR 1,1,0,1 = 03 01 01 00 00 01 00 00; GOTO 0 = 06 00 00 00 00; END = ff; each byte rotated left by two bits.
want="0c040400000400001800000000ff"
got=$(od -An -tx1 -v "$work/ok.scr" | tr -d ' \n')
[ "$got" = "$want" ] || { echo "bytes: got $got, want $want"; exit 1; }

printf 'NOP\nGOTO nowhere\n' > "$work/bad.txt"
if "$tool" "$work/bad.txt" "$work/bad.scr" 2> "$work/err"; then echo "a bad source was accepted"; exit 1; fi
grep -q "line 2: undefined label" "$work/err" || { cat "$work/err"; exit 1; }
if "$tool" 2>/dev/null; then echo "no arguments accepted"; exit 1; fi
echo "scrasm: ok"
