// The byte-code interpreter: runs the loaded script from its position until an instruction yields, once a
// frame, and holds the script timer.
//
// Lifetime of the records: global, cleared at game initialisation; the timer is stored in slot saves.
#pragma once
#include <cstdint>

#include "script/opcodes.h"

struct ScriptTimerRecord {
  uint32_t wait;     // WAIT holds the script until the timer has run out
  uint32_t armed;    // TIMER_START armed the timer
  uint32_t elapsed;  // the timer ran out
  uint32_t start;    // ms of the clock when armed
  uint32_t end;      // start + duration (wrapping)
};

extern ScriptTimerRecord ScriptTimer;
// Opcode of the last instruction executed (IF never becomes it).
extern uint8_t PreviousOpcode;

// Runs the script: returns 1 at once while the script waits for anything, else executes instructions until
// one yields and returns 1; returns 0 when no script is loaded, after a fatal script error (a box was shown
// and the close requested; the script stays halted until the next successful load), or when an opcode's
// effect failed in a way it reports so. `mouseInUse` goes to the save/load screen; `now` is the frame's clock.
int RunScript(int mouseInUse, uint32_t now);

// Game initialisation: puts the script's game records into their starting state (variables, read-text flags,
// the message, skip and choice records, the timer, the previous opcode, the call stack). The loaded script
// itself is left alone (ReleaseScript frees it).
void ClearScriptState();

// The frame's timer step: once `now` has reached the armed timer's end (a wrapping difference), armed = 0
// and elapsed = 1; once elapsed, the wait ends.
void UpdateScriptTimer(uint32_t now);

// Shows the fatal "cannot open file [name]" box (caption: script error), requests the close, and halts the
// interpreter until the next successful load. Used for every fatal script error.
void ReportScriptFileError(const char* name);

// A malformed script: the "cannot open file" box names the running script's file (NAME.scr), the reason
// and offset go to standard error for the script's author; the close is requested and the script halted.
void ReportMalformedScript(const char* why, uint32_t offset);

// 1 while a fatal script error halts the interpreter.
int ScriptHalted();

// Decoded instruction: operands in the order of the opcode's layout (`arg` for integers, `text` for strings;
// pads take their slot and read 0). Strings point into the script buffer and stay valid until the next load.
struct ScriptChoiceOption {
  uint16_t readId;
  const char* text;
  uint8_t actionType;  // CHOICE_ACTION_*
  uint8_t kind;        // variable action: VAR kind
  int16_t variable;    // variable action: destination
  uint8_t isVar;       // variable action: value names a variable
  int16_t value;
  int32_t target;      // jump action: offset from the start of the script
  const char* scenario;  // scenario action: script name
};

struct ScriptInstruction {
  const ScriptOpcodeInfo* info;
  uint32_t start;   // offset of the opcode byte
  uint32_t length;  // bytes, opcode included
  int32_t arg[SCRIPT_MAX_OPERANDS];
  const char* text[SCRIPT_MAX_OPERANDS];
  int choiceCount;
  ScriptChoiceOption choices[SCRIPT_MAX_CHOICES];
};

// Decodes the instruction at `pc` of `code` (`size` bytes) against its layout. Returns 1, or 0 with a short
// reason in `*why` for an undefined opcode, a truncated operand, a string without its NUL or longer than its
// field, a variable index outside 0..2999, a read-text id of 4096 or more, a jump or skip outside the script,
// or a malformed CHOICE. Reads nothing outside code[0..size).
int DecodeScriptInstruction(const uint8_t* code, uint32_t size, uint32_t pc, ScriptInstruction* out,
                            const char** why);

// Tests and fuzzing only: at most `limit` instructions per RunScript call (0, the default: no limit, as the
// engine runs). A call that reaches the limit returns 1 with pc on the next instruction.
void SetScriptInstructionLimit(uint32_t limit);
