// Read-text flags and the actions of taken choices.
#include "tests/script/fixture.h"

using ReadTextTest = ScriptFolder;

// A text id maps to byte id/8 and bit id%8 of the scenario's row. For example, 1234 = 154*8 + 2
// gives byte 154, bit 2, and id 4095 reaches byte 511, the last one checked.
TEST_F(ReadTextTest, BitPositions) {
  struct Case {
    uint32_t scenario;
    uint16_t id;
    int byte, bit;
  } cases[] = {{2, 9, 1, 1}, {0, 0, 0, 0}, {0, 7, 0, 7}, {0, 8, 1, 0}, {999, 4095, 511, 7}, {17, 1234, 154, 2}};
  for (const Case& c : cases) {
    // The bitmap is cleared for each case so the popcount below sees only this mark.
    memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
    MessageState.scenario = c.scenario;
    // The first argument forces the lookup. Before marking, even a forced read reports unread.
    EXPECT_EQ(IsTextRead(1, c.id), 0);
    // MarkTextRead takes no scenario argument; it uses MessageState.scenario, set just above.
    MarkTextRead(c.id);
    EXPECT_EQ(ReadTextBitmap[c.scenario][c.byte], 1 << c.bit) << c.scenario << "/" << c.id;
    int set = 0;
    for (auto& row : ReadTextBitmap)
      for (uint8_t b : row) set += __builtin_popcount(b);
    EXPECT_EQ(set, 1) << "exactly one bit";
    // With variable 302 left at zero, forced and unforced reads agree once the bit is set.
    EXPECT_EQ(IsTextRead(0, c.id), 1);
    EXPECT_EQ(IsTextRead(1, c.id), 1);
  }
}

// Scenarios of 1000 and more, and ids of 4096 and more, fall outside the bitmap. A lookup there
// reports unread and a mark changes nothing.
TEST_F(ReadTextTest, OutsideTheBitmapNothingIsMarkedAndAllIsUnread) {
  struct Case {
    uint32_t scenario;
    uint16_t id;
  } cases[] = {{0, 4096}, {999, 65535}, {1000, 0}, {0xFFFFFFFF, 5}, {65535, 4095}};
  for (const Case& c : cases) {
    // Nearly every bit is set, so a lookup that wrongly landed on almost any byte of the bitmap
    // would report read.
    memset(ReadTextBitmap, 0xFF, sizeof ReadTextBitmap);
    ReadTextBitmap[0][0] = 0;
    MessageState.scenario = c.scenario;
    EXPECT_EQ(IsTextRead(1, c.id), 0) << c.scenario << "/" << c.id;
    // The bitmap is cleared again so that any bit a stray mark set shows up in the scan.
    memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
    MarkTextRead(c.id);
    for (auto& row : ReadTextBitmap)
      for (uint8_t b : row) ASSERT_EQ(b, 0) << c.scenario << "/" << c.id;
  }
}

TEST_F(ReadTextTest, Variable302HidesTheFlagsUnlessForced) {
  MessageState.scenario = 3;
  MarkTextRead(40);
  // While this variable is nonzero, an unforced lookup reports unread even for marked ids, and a
  // forced lookup still sees the bits.
  ScriptVariables[VAR_IGNORE_READ_TEXT] = 1;
  EXPECT_EQ(IsTextRead(0, 40), 0);
  EXPECT_EQ(IsTextRead(1, 40), 1);
  MarkTextRead(41);
  EXPECT_EQ(IsTextRead(1, 41), 1) << "marking goes on";
  ScriptVariables[VAR_IGNORE_READ_TEXT] = 0;
  EXPECT_EQ(IsTextRead(0, 41), 1);
}

using ChoiceActionTest = ScriptFolder;

namespace {
// Clears option i so that fields a case leaves alone start at zero, sets its action type and read
// id, and returns the record so callers can set more fields.
ChoiceRecord& Option(int i, uint8_t type, uint16_t readId) {
  ChoiceRecord& o = ChoiceBlock.options[i];
  memset(&o, 0, sizeof o);
  o.actionType = type;
  o.readId = readId;
  return o;
}
}  // namespace

// The cases follow from the numbers. Kind 1 stores the operand. Kind 2 adds and wraps at 16 bits
// (32767 + 1 gives -32768). Kind 3 subtracts (5 - 7 = -2). Kind 4 copies the variable named by the
// operand (30, holding 1234). Kind 5 gives -9 with 4 to -1, a truncating remainder. A zero operand
// for kinds 5 and 6, and the unknown kind 9, leave 9 unchanged.
TEST_F(ChoiceActionTest, VariableActions) {
  WriteLoose("START", "WAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  struct Case {
    int kind, start, operand, want;
  } cases[] = {{1, 4, -9, -9}, {2, 32767, 1, -32768}, {3, 5, 7, -2}, {4, 0, 30, 1234},
               {5, -9, 4, -1}, {5, 9, 0, 9},        {6, 9, 0, 9},   {9, 9, 3, 9}};
  for (const Case& c : cases) {
    memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
    ScriptVariables[30] = 1234;
    ScriptVariables[20] = (int16_t)c.start;
    ScriptVariables[VAR_MAIL_PANEL] = 0;
    ChoiceBlock.count = 2;
    ChoiceRecord& o = Option(1, CHOICE_ACTION_VARIABLE, 77);
    o.operationKind = (uint8_t)c.kind;
    o.variable = 20;
    o.operand = (int16_t)c.operand;
    EXPECT_EQ(ExecuteChoiceAction(1), 1);
    EXPECT_EQ(ScriptVariables[20], c.want) << "kind " << c.kind;
    // The read mark comes from the option's readId, 77, whatever the operation did.
    EXPECT_EQ(IsTextRead(1, 77), 1) << "the option is marked read, whatever the operation did";
  }
  // No successful action may leave a fatal close pending.
  EXPECT_EQ(CloseMessagePending(), 0);
}

TEST_F(ChoiceActionTest, JumpLoadAndOtherTypes) {
  WriteLoose("START", "WAIT\nVAR 1, 1, 0, 1\nWAIT\nEND");
  WriteLoose("chap2", "VAR 1, 2, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  ChoiceBlock.count = 4;
  // A jump's offset becomes the new pc directly. Running from offset 2 reaches the VAR that sets
  // variable 1.
  Option(0, CHOICE_ACTION_JUMP, 1).jumpOffset = 2;
  snprintf(Option(1, CHOICE_ACTION_SCENARIO, 2).scenarioName, 262, "chap2");
  // Action types 0 and 200 have no effect here but still return 1 and mark their read ids (3 and
  // 4).
  Option(2, 0, 3);
  Option(3, 200, 4);
  EXPECT_EQ(ExecuteChoiceAction(0), 1);
  EXPECT_EQ(ScriptPosition.pc, 2u);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 1);
  EXPECT_EQ(ExecuteChoiceAction(2), 1);
  EXPECT_EQ(ExecuteChoiceAction(3), 1);
  // A scenario action loads the named script and starts it at pc 0.
  EXPECT_EQ(ExecuteChoiceAction(1), 1);
  EXPECT_STREQ(ScriptPosition.name, "chap2");
  EXPECT_EQ(ScriptPosition.pc, 0u);
  for (uint16_t id = 1; id <= 4; id++) EXPECT_EQ(IsTextRead(1, id), 1) << id;
  EXPECT_EQ(CloseMessagePending(), 0);
}

// Each case must fail with 0, ask for the message close, keep the loaded script at pc 0, leave
// read id 5 unmarked, and halt the interpreter.
TEST_F(ChoiceActionTest, FailuresAreFatalAndChangeNothingElse) {
  WriteLoose("START", "WAIT\nEND");
  struct Case {
    const char* what;
    uint8_t type;
    int index;
    int32_t jump;
    int variable;
    const char* scenario;
  } cases[] = {
      {"missing scenario", CHOICE_ACTION_SCENARIO, 0, 0, 0, "gone"},
      {"scenario name not plain", CHOICE_ACTION_SCENARIO, 0, 0, 0, "../START"},
      {"jump past the end", CHOICE_ACTION_JUMP, 0, 6, 0, ""},
      {"negative jump", CHOICE_ACTION_JUMP, 0, -1, 0, ""},
      {"variable 3000", CHOICE_ACTION_VARIABLE, 0, 0, 3000, ""},
      {"index not an option", CHOICE_ACTION_JUMP, 1, 0, 0, ""},
      {"index 4", CHOICE_ACTION_JUMP, 4, 0, 0, ""},
      {"index -1", CHOICE_ACTION_JUMP, -1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // The state is reset each time because a failing case leaves the interpreter halted.
    ResetScriptState();
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    ChoiceBlock.count = 1;
    ChoiceRecord& o = Option(0, c.type, 5);
    o.jumpOffset = c.jump;
    o.operationKind = 1;
    o.variable = c.variable;
    snprintf(o.scenarioName, sizeof o.scenarioName, "%s", c.scenario);
    // The captured stderr is discarded, so the expected error text stays out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExecuteChoiceAction(c.index), 0) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CloseMessagePending(), 1) << c.what;
    EXPECT_STREQ(ScriptPosition.name, "START") << c.what;
    EXPECT_EQ(ScriptPosition.pc, 0u) << c.what;
    EXPECT_EQ(IsTextRead(1, 5), 0) << c.what;
    // A later RunScript returns 0, so the failure stops the script instead of going on.
    EXPECT_EQ(RunScript(0, 0), 0) << c.what << ": halted";
  }
}
