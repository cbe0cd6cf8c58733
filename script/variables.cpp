/*
 * Holds the 3000 signed 16-bit script variables and the per-scenario read-text bitmap, and applies
 * to them the operations that VAR and taken choices request. ApplyVariableOperation checks indices
 * through VariableOperationIndexesOk before touching anything, so a bad index leaves every
 * variable unchanged. ExecuteChoiceAction runs a chosen option's action, then marks its text read
 * and starts the choice window's slide-out. An action that fails returns before either of those
 * steps.
 */
#include "script/variables.h"

#include <cstdlib>
#include <cstring>

#include "platform/random.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "screens/choice.h"

int16_t ScriptVariables[SCRIPT_VARIABLE_COUNT];
uint8_t ReadTextBitmap[READ_TEXT_ROWS][READ_TEXT_ROW_BYTES];

int ScriptVariableIndexOk(int index) { return index >= 0 && index < SCRIPT_VARIABLE_COUNT; }

int ReadScriptVariable(int index, int16_t* value) {
  if (!ScriptVariableIndexOk(index)) return 0;
  *value = ScriptVariables[index];
  return 1;
}

int VariableOperationIndexesOk(int kind, int dest, int operand) {
  // Kinds outside 1..6 name no variable, so there is nothing to refuse.
  if (kind < 1 || kind > 6) return 1;
  return ScriptVariableIndexOk(dest) && (kind != 4 || ScriptVariableIndexOk(operand));
}

int ApplyVariableOperation(int kind, int dest, int operand) {
  if (kind == 0) {
    // Kind 0 clears only the game's own variables 0..999; the global ones from 1000, kept in
    // save00, survive.
    memset(ScriptVariables, 0, 1000 * sizeof ScriptVariables[0]);
    return VAROP_DONE;
  }
  if (kind < 0 || kind > 6) return VAROP_NOTHING;
  if (!VariableOperationIndexesOk(kind, dest, operand)) return VAROP_BAD_INDEX;
  int16_t& v = ScriptVariables[dest];
  switch (kind) {
    case 1: v = (int16_t)operand; break;
    // Unsigned arithmetic makes the wrap defined: 32767 + 1 gives 0x8000, stored as -32768.
    case 2: v = (int16_t)(uint16_t)((uint16_t)v + (uint16_t)operand); break;
    case 3: v = (int16_t)(uint16_t)((uint16_t)v - (uint16_t)operand); break;
    case 4: v = ScriptVariables[operand]; break;
    case 5:
      // In int, so -32768 % -1 is 0 rather than a trap.
      if ((int16_t)operand == 0) return VAROP_NOTHING;
      v = (int16_t)((int)v % (int)(int16_t)operand);
      break;
    case 6:
      if ((int16_t)operand == 0) return VAROP_NOTHING;
      v = (int16_t)(GameRandom() % (int)(int16_t)operand);
      break;
  }
  return VAROP_DONE;
}

void MarkTextRead(uint16_t id) {
  uint32_t row = MessageState.scenario;
  if (row >= READ_TEXT_ROWS || id >= READ_TEXT_ROW_BYTES * 8) return;
  // One bit per message: id 13 sets bit 5 (13 & 7) of byte 1 (13 >> 3) in the scenario's row.
  ReadTextBitmap[row][id >> 3] |= (uint8_t)(1u << (id & 7));
}

int IsTextRead(int force, uint16_t id) {
  if (!force && ScriptVariables[VAR_IGNORE_READ_TEXT] != 0) return 0;
  uint32_t row = MessageState.scenario;
  if (row >= READ_TEXT_ROWS || id >= READ_TEXT_ROW_BYTES * 8) return 0;
  return (ReadTextBitmap[row][id >> 3] >> (id & 7)) & 1;
}

static void ReportBadChoice(const char* why) { ReportMalformedScript(why, ScriptPosition.pc); }

int ExecuteChoiceAction(int index) {
  // Checked against both the array and the block's count, so an option beyond count is never run.
  if (index < 0 || index >= SCRIPT_MAX_CHOICES || (uint32_t)index >= ChoiceBlock.count) {
    ReportBadChoice("choice index");
    return 0;
  }
  const ChoiceRecord& option = ChoiceBlock.options[index];
  switch (option.actionType) {
    case CHOICE_ACTION_VARIABLE:
      // The mail panel does not follow variable 995 here, unlike VAR.
      if (ApplyVariableOperation(option.operationKind, option.variable, option.operand) == VAROP_BAD_INDEX) {
        ReportBadChoice("variable index");
        return 0;
      }
      break;
    case CHOICE_ACTION_JUMP:
      if (option.jumpOffset < 0 || (uint32_t)option.jumpOffset >= ScriptPosition.size) {
        ReportBadChoice("jump outside the script");
        return 0;
      }
      ScriptPosition.pc = (uint32_t)option.jumpOffset;
      break;
    case CHOICE_ACTION_SCENARIO: {
      char name[sizeof option.scenarioName];
      memcpy(name, option.scenarioName, sizeof name);
      // The record's name field may fill its whole size, so the copy is terminated before it is
      // used as a string.
      name[sizeof name - 1] = 0;
      if (!LoadScript("RIO.ARC", name)) {
        ReportScriptFileError(name);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  MarkTextRead(option.readId);
  StartChoiceSlideOut();
  return 1;
}
