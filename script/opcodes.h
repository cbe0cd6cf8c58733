// The script byte-code's opcode table: every opcode's name, operand layout and yield rule.
//
// One table serves the interpreter (which decodes every instruction through it before running its effect) and
// the script assembler (which encodes the same layouts from text), so the two can never disagree.
//
// An instruction is one opcode byte followed by its operands, little-endian, at no alignment. Strings are
// code page 932 bytes ending in a NUL. Most fixed-size instructions end in one ignored pad byte.
#pragma once
#include <cstdint>

enum ScriptOperandType : uint8_t {
  OPERAND_NONE = 0,  // ends an operand list
  OPERAND_U8,
  OPERAND_I8,
  OPERAND_U16,
  OPERAND_I16,
  OPERAND_I32,
  OPERAND_VAR,      // i16 that always names a variable: 0..2999
  OPERAND_READ_ID,  // i16 message id of the read-text flags: 0..4095
  OPERAND_TARGET,   // i32 offset from the start of the script (a label in the assembler)
  OPERAND_SKIP,     // i32 offset from the end of the instruction (a label in the assembler)
  OPERAND_PAD,      // one ignored byte, written as 0
  OPERAND_STRING,   // NUL-terminated; at most `limit` bytes before the NUL
  OPERAND_CHOICES,  // the options of CHOICE: i8 count (1..4), pad, then each option (see ScriptChoiceOption)
};

enum ScriptYieldRule : uint8_t {
  YIELD_NEVER = 0,  // the loop goes on with the next instruction
  YIELD_ALWAYS,     // the interpreter returns; the next call starts behind the instruction
  YIELD_IF_WAIT,    // yields when the operand `waitOperand` is non-zero
  YIELD_OWN,        // the opcode's effect decides
};

enum { SCRIPT_MAX_OPERANDS = 8, SCRIPT_MAX_CHOICES = 4 };

// Field limits of the records that string operands fill (bytes before the NUL).
enum {
  SCRIPT_NAME_LIMIT = 12,     // a script name (the slot save keeps 13 bytes of it)
  SCRIPT_TEXT_LIMIT = 1023,   // message text, speaker name, option text
  SCRIPT_BGM_LIMIT = 259,     // music file name
  SCRIPT_SE_LIMIT = 15,       // sound-effect file name
  SCRIPT_VOICE_LIMIT = 12,    // voice file name (the backlog keeps 13 bytes)
  SCRIPT_FILE_LIMIT = 259,    // other data file names (pictures, masks, maps, movies, effects)
  SCRIPT_READ_ID_LIMIT = 4096,
};

struct ScriptOperandSpec {
  uint8_t type;    // ScriptOperandType
  uint16_t limit;  // OPERAND_STRING: longest accepted string
};

struct ScriptOpcodeInfo {
  uint8_t code;
  const char* name;     // the mnemonic: GOTO, BG_LOAD, SE_PLAY, ...
  uint8_t yield;        // ScriptYieldRule
  int8_t waitOperand;   // YIELD_IF_WAIT: index of the wait operand in `operands`
  ScriptOperandSpec operands[SCRIPT_MAX_OPERANDS];
};

// The entry of `code`, or null for an undefined opcode (00 and every code without a row).
const ScriptOpcodeInfo* FindScriptOpcode(uint8_t code);

// The entry whose mnemonic is `name` (ASCII case ignored), or null.
const ScriptOpcodeInfo* FindScriptOpcodeByName(const char* name);

// All entries, in code order; `*count` receives their number.
const ScriptOpcodeInfo* ScriptOpcodeTable(int* count);

// CHOICE option action types.
enum { CHOICE_ACTION_VARIABLE = 3, CHOICE_ACTION_JUMP = 6, CHOICE_ACTION_SCENARIO = 7 };
