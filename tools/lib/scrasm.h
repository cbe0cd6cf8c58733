// The script assembler: turns the readable text form of a script into byte-code, through the engine's own
// opcode table (script/opcodes.h), so every opcode's operand layout is the one the interpreter decodes.
//
// Text form (UTF-8 source; strings are converted to code page 932):
//   ; comment                      everything after ';' outside a string is ignored
//   name:                          a label: the offset of the next instruction (may share a line with one)
//   MNEMONIC op, op, ...           one instruction a line; commas between operands are optional
//   0x41 op, ...                   an opcode may be given by its hex code instead of its mnemonic
//   .byte 1, 0x02, -3              raw bytes (for hand-made test data)
// Operands follow the opcode's layout in byte order; pad bytes are not written (they are emitted as 0).
//   integers    decimal or 0x hex, optionally negative; range-checked against the operand's width
//   strings     "text": \" is a quote, \\ a backslash, \xHH a raw byte; any other backslash stays as it is,
//               so "\n" is the game's own line break (backslash, n)
//   GOTO        a label or a number (offset from the script's start)
//   IF          IF var CMP value, label   CMP is >= <= == != > < ; value "vN" compares with variable N
//               IF flags, var, value, label   (raw form: flags as the byte-code holds them)
//               the label is where a false comparison continues (stored relative to the end of the IF)
//   CHOICE      options separated by '|', each: id "text" ACTION, where ACTION is one of
//                 var KIND, DEST, ISVAR, VALUE     (variable operation)
//                 goto LABEL                      (jump)
//                 load "SCRIPT"                   (load scenario)
//               e.g.  CHOICE 10 "Left" goto left | 11 "Right" var 1, 100, 0, 2
// Mnemonics are the opcode names (IF, VAR, QUIT, GOTO, JUMP, CALL, MSG, BG_LOAD, SE_PLAY, END, ...), in any
// case; NOP is 88 (its twin 8a is written 0x8a).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Assembles `source` into plain byte-code (not rotated). Returns 1, or 0 with "line N: reason" in `error`.
int AssembleScript(const std::string& source, std::vector<uint8_t>* code, std::string* error);

// AssembleScript, then rotates every byte as ".scr" files store them.
int AssembleScriptFile(const std::string& source, std::vector<uint8_t>* stored, std::string* error);
