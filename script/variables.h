// Script variables, read-text flags and the actions of taken choices.
//
// Lifetime: zeroed at game initialisation. Variables 0..999 belong to the game in progress (slot saves);
// 1000..2999 and the read-text bitmap are global (the system save "save00").
#pragma once
#include <cstdint>

enum { SCRIPT_VARIABLE_COUNT = 3000, READ_TEXT_ROWS = 1000, READ_TEXT_ROW_BYTES = 512 };

extern int16_t ScriptVariables[SCRIPT_VARIABLE_COUNT];
extern uint8_t ReadTextBitmap[READ_TEXT_ROWS][READ_TEXT_ROW_BYTES];

// Variables with engine meanings.
enum {
  VAR_IGNORE_READ_TEXT = 302,  // non-zero: IsTextRead reports every message unread unless forced
  VAR_MAIL_NUMBER = 994,       // mail that MAIL_SHOW shows (1..19)
  VAR_MAIL_PANEL = 995,        // when VAR changes it, the mail panel is shown while it is non-zero
  VAR_KEEP_WINDOW = 996,       // non-zero: TRANSITION does not hide the message window
  VAR_SCREEN_SWITCH = 997,     // zero: LOAD_SCREEN/SAVE_SCREEN open in script-opened mode
  VAR_SKIPPING = 998,          // SKIP_TO_VAR writes 1 while skip or read-skip is on
  VAR_NEGATIVE = 999,          // non-zero: the scene is drawn as a negative image
};

// 1 when `index` names a variable (0..2999).
int ScriptVariableIndexOk(int index);

// Reads variable `index` into `*value`: 1, or 0 for an index outside 0..2999 (then `*value` is untouched).
// Operands that a flag marks as variable indices are resolved through it.
int ReadScriptVariable(int index, int16_t* value);

// Results of ApplyVariableOperation.
enum { VAROP_NOTHING = 0, VAROP_DONE = 1, VAROP_BAD_INDEX = -1 };

// The variable operations of VAR and of a taken choice, with `operand` already resolved: 0 clears 0..999;
// 1 var[dest] = operand; 2 += and 3 -= with 16-bit wrap-around; 4 var[dest] = var[operand]; 5 var[dest] %=
// operand (remainder with the dividend's sign); 6 var[dest] = GameRandom() % operand (platform/random.h).
// Kinds 5 and 6 with operand 0 and kinds above 6 do nothing (VAROP_NOTHING). A destination (kinds 1..6) or a kind-4 operand outside
// 0..2999 changes nothing and gives VAROP_BAD_INDEX.
int ApplyVariableOperation(int kind, int dest, int operand);

// 1 when the variable indices operation `kind` uses are within 0..2999: the destination of kinds 1..6 and
// the operand of kind 4. Kind 0 and kinds outside 1..6 use none. A script's operation that fails this is
// malformed; a taken choice or a save holding one is refused.
int VariableOperationIndexesOk(int kind, int dest, int operand);

// Sets the read flag of message `id` in the current scenario's row (MessageState.scenario). Rows from 1000
// and ids from 4096 are outside the bitmap: nothing is marked.
void MarkTextRead(uint16_t id);

// 1 when message `id` of the current scenario was read. Unless `force`, variable 302 non-zero makes every
// message unread. Rows from 1000 and ids from 4096 read as unread.
int IsTextRead(int force, uint16_t id);

// Carries out option `index` of the choice block once the player took it: its variable operation, jump or
// scenario load; marks its read id; starts the choice window's slide-out. Returns 1, or 0 after a fatal
// script error (a box was shown and the close requested): a scenario that cannot be loaded, a variable or a
// jump outside its range, an index that is not an option.
int ExecuteChoiceAction(int index);
