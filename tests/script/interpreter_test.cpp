// The interpreter loop: conditions, variable operations, the timer, yields and waits, END/QUIT/undefined opcodes.
#include <cstdlib>

#include "app/framedraw.h"
#include "platform/random.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "app/settings.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "stage/zoom.h"
#include "script/opcodes.h"
#include "tests/script/fixture.h"

using InterpreterTest = ScriptFolder;

namespace {
// Maps an IF comparison code to the operator text the assembler reads. Slot 0 holds a placeholder,
// and callers here pass only codes 1 to 6 from the case table.
const char* CompareSymbol(int code) {
  static const char* const kSymbols[] = {"?", ">=", "<=", "==", "!=", ">", "<"};
  return kSymbols[code];
}
}  // namespace

// Each case runs twice: once with the right operand as a literal, once with it read from variable
// 102. Both operand forms of IF must give the same outcome at the 16-bit extremes. For example,
// {1, 32767, -32768, 1} shows the comparison is signed, and {3, -1, 65535 - 65536, 1} writes -1 as
// a wrapped value.
TEST_F(InterpreterTest, IfCodesOnEdgeValues) {
  struct Case {
    // result is the expected value of variable 101: 1 when left code right holds, 0 when it does
    // not.
    int code, left, right, result;
  } cases[] = {
      {1, 3, 3, 1},        {1, 2, 3, 0},         {1, -1, 3, 0},        {1, 32767, -32768, 1},
      {2, 3, 3, 1},        {2, 4, 3, 0},         {2, -32768, 32767, 1}, {2, -1, -2, 0},
      {3, -1, -1, 1},      {3, -1, 65535 - 65536, 1}, {3, 0, 1, 0},    {3, -32768, 32767, 0},
      {4, 0, 1, 1},        {4, 7, 7, 0},         {4, -32768, -32768, 0},
      {5, -1, 3, 0},       {5, 4, 3, 1},         {5, 3, 3, 0},         {5, 32767, -32768, 1},
      {6, -1, 3, 1},       {6, 3, 3, 0},         {6, -32768, -32767, 1}, {6, 32767, 32767, 0},
  };
  for (const Case& c : cases) {
    for (int viaVariable = 0; viaVariable < 2; viaVariable++) {
      // Each iteration starts from cleared variables, so variable 101 is 0 unless the fall-through
      // VAR runs.
      ResetScriptState();
      char source[512];
      // When the comparison holds, the IF falls through to the VAR that sets variable 101.
      // Otherwise it skips to the label. The WAIT yields so RunScript returns 1 before END is
      // reached. For example, case {5, 4, 3, 1} produces "IF 100 > 3, false", and 4 > 3 holds, so
      // 101 becomes 1.
      snprintf(source, sizeof source,
               "VAR 1, 100, 0, %d\nVAR 1, 102, 0, %d\nIF 100 %s %s%d, false\nVAR 1, 101, 0, 1\nfalse:\nWAIT\nEND",
               c.left, c.right, CompareSymbol(c.code), viaVariable ? "v" : "", viaVariable ? 102 : c.right);
      WriteLoose("START", source);
      ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
      EXPECT_EQ(RunScript(0, 0), 1);
      EXPECT_EQ(ScriptVariables[101], c.result)
          << c.left << " " << CompareSymbol(c.code) << " " << c.right << (viaVariable ? " (variable)" : "");
    }
  }
}

// Every IF in the chain either falls through or skips to the next line, so they all finish inside
// one RunScript call. A false IF with skip 0 must carry on behind itself rather than jump to
// offset 0.
TEST_F(InterpreterTest, IfChainsRunWithoutYieldingAndSkipZeroIsANoOp) {
  WriteLoose("START",
             "VAR 1, 1, 0, 5\n"
             "IF 1 == 5, a\n"
             "a: IF 1 != 5, b\n"
             "b: IF 1 > 9, c\n"
             "c: IF 1 < 9, d\n"
             "d: VAR 1, 2, 0, 1\n"   // reached: every skip landed here or fell through
             "IF 1 == 4, 0\n"        // false with skip 0: goes on behind the IF
             "VAR 1, 3, 0, 1\n"
             "WAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[2], 1);
  EXPECT_EQ(ScriptVariables[3], 1);
  EXPECT_EQ(PreviousOpcode, 0x05) << "IF never becomes the previous opcode";
}

// Codes 0, 7 and 15 lie outside the six comparisons, so each must halt the run with result 0 and a
// close request. Stderr is captured so the error box text stays out of the test log.
TEST_F(InterpreterTest, IfCodeOutsideOneToSixIsRefused) {
  for (int code : {0, 7, 15}) {
    ResetScriptState();
    char source[128];
    snprintf(source, sizeof source, "IF %d, 1, 0, next\nnext: WAIT\nEND", code);
    WriteLoose("START", source);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScript(0, 0), 0) << code;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CloseMessagePending(), 1);
  }
}

// Each case sets variable 20 to start, applies one VAR kind with a literal or a variable operand,
// and checks the result. Variable 50 holds 1000 and 51 holds 50; 52 stays 0 from the reset. So
// kind 4 with isVar 1 and value 51 reads var[var[51]] = var[50] = 1000. Kind 5 with -32768 and -1
// must give 0.
TEST_F(InterpreterTest, VarKinds) {
  struct Case {
    int kind, start, isVar, value, want;
  } cases[] = {
      {1, 5, 0, -7, -7},
      {1, 5, 1, 50, 1000},          // var[50] holds 1000
      {2, 32767, 0, 1, -32768},     // 16-bit wrap-around
      {2, -32768, 0, -1, 32767},
      {2, 10, 1, 50, 1010},
      {3, -32768, 0, 1, 32767},
      {3, 0, 0, -32768, -32768},
      {4, 0, 0, 50, 1000},          // var[dest] = var[value]
      {4, 0, 1, 51, 1000},          // var[dest] = var[var[value]]; var[51] holds 50
      {5, 7, 0, 3, 1},
      {5, -7, 0, 3, -1},            // remainder takes the dividend's sign
      {5, 7, 0, -3, 1},
      {5, -32768, 0, -1, 0},
      {5, 1234, 0, 0, 1234},        // division by zero: nothing
      {5, 1234, 1, 52, 1234},       // var[52] is 0
      {6, 77, 0, 0, 77},
      {7, 77, 0, 5, 77},            // unknown kinds do nothing
      {255, 77, 0, 5, 77},
  };
  for (const Case& c : cases) {
    ResetScriptState();
    // These are written after ResetScriptState, which is also what leaves variable 52 at 0 for the
    // division-by-zero case.
    ScriptVariables[50] = 1000;
    ScriptVariables[51] = 50;
    ScriptVariables[20] = (int16_t)c.start;
    char source[128];
    snprintf(source, sizeof source, "VAR %d, 20, %d, %d\nWAIT\nEND", c.kind, c.isVar, c.value);
    WriteLoose("START", source);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(RunScript(0, 0), 1);
    EXPECT_EQ(ScriptVariables[20], c.want) << "kind " << c.kind << " start " << c.start << " value " << c.value;
  }
}

// Variables 0, 15, ..., 2985 get non-zero values, so the later clear has something to remove in
// both the low and the high range.
TEST_F(InterpreterTest, VarRandomStaysBelowTheOperandAndClearKeepsGlobals) {
  for (int i = 0; i < 200; i++) ScriptVariables[i * 15] = (int16_t)(i + 1);
  // GOTO 0 returns to the start, so each RunScript call makes both draws once and then yields at
  // WAIT. With operand -6 the result still lies in 0 to 5, because C's remainder takes the
  // dividend's sign, not the divisor's.
  WriteLoose("START", "VAR 6, 5, 0, 6\nVAR 6, 6, 0, -6\nWAIT\nGOTO 0");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  // The game's generator drives kind 6: the same seed gives the same draws, every value of the range comes up.
  std::vector<int> first, seen(6);
  SeedGameRandom(99);
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(RunScript(0, 0), 1);
    EXPECT_GE(ScriptVariables[5], 0);
    EXPECT_LT(ScriptVariables[5], 6);
    EXPECT_GE(ScriptVariables[6], 0) << "C remainder of a non-negative dividend";
    EXPECT_LT(ScriptVariables[6], 6);
    // Packs the two draws into one number from 0 to 35 so the replay below compares a single value
    // per frame.
    first.push_back(ScriptVariables[5] * 6 + ScriptVariables[6]);
    seen[ScriptVariables[5]]++;
  }
  // Over 100 draws, each of the six values 0 to 5 must appear at least once.
  for (int n : seen) EXPECT_GT(n, 0);
  // Reseeding with the same value must reproduce the first run's sequence draw for draw.
  SeedGameRandom(99);
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(RunScript(0, 0), 1);
    ASSERT_EQ(ScriptVariables[5] * 6 + ScriptVariables[6], first[i]) << i;
  }
  ResetScriptState();
  // Every variable is set to 3 so the test can see which ones VAR kind 0 clears: indices 0 to 999
  // become 0, while 1000 up to 2999 keep 3.
  for (int i = 0; i < SCRIPT_VARIABLE_COUNT; i++) ScriptVariables[i] = 3;
  WriteLoose("START", "VAR 0, 0, 0, 0\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[0], 0);
  EXPECT_EQ(ScriptVariables[999], 0);
  EXPECT_EQ(ScriptVariables[1000], 3);
  EXPECT_EQ(ScriptVariables[2999], 3);
}

// Each source reaches a variable index outside the range: destination 3000 or -1, a variable
// operand 3000, kind 4 reading from index -5 or from var[60] = 4000, IF's left or right variable,
// and the index operands of TIMER_TEST, SKIP_TEST and REGION_READ. Each must halt with a box
// naming the file. Variable 1 staying 0 shows that no write happened.
TEST_F(InterpreterTest, VariableIndicesOutsideTheRangeAreRefused) {
  const char* sources[] = {
      "VAR 1, 3000, 0, 1\nWAIT\nEND",  "VAR 1, -1, 0, 1\nWAIT\nEND",   "VAR 1, 1, 1, 3000\nWAIT\nEND",
      "VAR 4, 1, 0, -5\nWAIT\nEND",    "VAR 4, 1, 1, 60\nWAIT\nEND",   // var[60] = 4000 below
      "IF 3000 == 0, x\nx: WAIT\nEND", "IF 1 == v-1, x\nx: WAIT\nEND", "TIMER_TEST 3000\nWAIT\nEND",
      "SKIP_TEST -32768\nWAIT\nEND",   "REGION_READ 1, 3000\nWAIT\nEND",
  };
  for (const char* source : sources) {
    ResetScriptState();
    ScriptVariables[60] = 4000;
    WriteLoose("START", source);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScript(0, 0), 0) << source;
    std::string err = testing::internal::GetCapturedStderr();
    // Refused operands name the script with its extension, "[START.scr]". The END and
    // undefined-opcode tests look for "[START]" instead.
    EXPECT_NE(err.find("[START.scr]"), std::string::npos) << err;
    EXPECT_EQ(CloseMessagePending(), 1) << source;
    EXPECT_EQ(ScriptVariables[1], 0) << source;
  }
}

namespace {
// The time FakeNow reports once it is installed as the platform time source. TearDown removes the
// source again.
uint32_t g_fakeNow;
uint32_t FakeNow() { return g_fakeNow; }
}  // namespace

// TIMER_START 5 sets the end 500 past the start. From 0xFFFFFF00 that end wraps to 0xF4.
// TIMER_TEST n writes the elapsed flag into variable n, so variable 1 records 0 before expiry and
// variable 2 records 1 after it.
TEST_F(InterpreterTest, TimerAcrossTheClockWrap) {
  PlatformSetTimeSource(FakeNow, nullptr);
  for (uint32_t start : {0xFFFFFF00u, 0xFFFFFFFFu, 0u, 1000u}) {
    ResetScriptState();
    g_fakeNow = start;
    WriteLoose("START", "TIMER_START 5\nTIMER_TEST 1\nWAIT\nTIMER_TEST 2\nVAR 1, 3, 0, 1\nWAIT\nEND");
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(RunScript(0, start), 1);
    EXPECT_EQ(ScriptTimer.wait, 1u);
    EXPECT_EQ(ScriptTimer.end, start + 500u);
    // t = 0u - 5u puts the clock 5 before the arming time. Through unsigned wrap, that must still
    // read as not yet expired, like 0 to 499.
    for (uint32_t t : {0u - 5u, 0u, 1u, 250u, 499u}) {  // also a frame clock read just before arming
      UpdateScriptTimer(start + t);
      EXPECT_EQ(ScriptTimer.wait, 1u) << start << "+" << t;
      EXPECT_EQ(RunScript(0, start + t), 1);
      EXPECT_EQ(ScriptVariables[3], 0) << "still waiting at " << start << "+" << t;
    }
    // At exactly start + 500 the timer reports elapsed and drops the wait, so the next run passes
    // the WAIT and sets variable 3.
    UpdateScriptTimer(start + 500u);
    EXPECT_EQ(ScriptTimer.elapsed, 1u);
    EXPECT_EQ(ScriptTimer.wait, 0u);
    EXPECT_EQ(RunScript(0, start + 500u), 1);
    EXPECT_EQ(ScriptVariables[1], 0);
    EXPECT_EQ(ScriptVariables[2], 1);
    EXPECT_EQ(ScriptVariables[3], 1);
  }
}

// With no timer armed, WAIT yields for one call only. ScriptTimer.wait stays 0, and the next call
// resumes behind the WAIT.
TEST_F(InterpreterTest, WaitWithoutTimerYieldsOnce) {
  WriteLoose("START", "VAR 2, 1, 0, 1\nWAIT\nVAR 2, 1, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 1);
  EXPECT_EQ(ScriptTimer.wait, 0u);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 2);
}

// While any one of the four flags is 1, RunScript returns 1 but executes nothing. Clearing the
// flag lets one loop pass run, and GOTO 0 makes each pass add exactly 1 to variable 1.
TEST_F(InterpreterTest, WaitStatesHoldTheScript) {
  WriteLoose("START", "VAR 2, 1, 0, 1\nWAIT\nGOTO 0");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  uint32_t* holds[] = {&ChoiceBlock.active, &MessageState.pending, &SkipState.autoOnce, &ScriptTimer.wait};
  for (uint32_t* hold : holds) {
    int16_t before = ScriptVariables[1];
    *hold = 1;
    EXPECT_EQ(RunScript(0, 0), 1);
    EXPECT_EQ(ScriptVariables[1], before);
    *hold = 0;
    EXPECT_EQ(RunScript(0, 0), 1);
    EXPECT_EQ(ScriptVariables[1], before + 1);
  }
}

// The interpreter itself releases a waiting message only when skip or readSkip is on and the text
// is fully shown. The cases cover skip alone, readSkip alone, both without full display, and
// neither. On release, the same call goes on and adds 1 to variable 1.
TEST_F(InterpreterTest, SkippedMessageReleasesItselfOnceFullyShown) {
  WriteLoose("START", "VAR 2, 1, 0, 1\nWAIT\nGOTO 0");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  struct Case {
    uint32_t skip, readSkip, fullyShown, released;
  } cases[] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    MessageState.skip = c.skip;
    MessageState.readSkip = c.readSkip;
    MessageState.fullyShown = c.fullyShown;
    MessageState.pending = MessageState.messageWaiting = 1;
    int16_t before = ScriptVariables[1];
    EXPECT_EQ(RunScript(0, 0), 1);
    EXPECT_EQ(MessageState.pending, c.released ? 0u : 1u);
    EXPECT_EQ(MessageState.messageWaiting, c.released ? 0u : 1u);
    EXPECT_EQ(ScriptVariables[1], before + (int)c.released);
    // Cleared so a held message from one case cannot block the next one.
    MessageState.pending = 0;
  }
}

// Both QUIT and END leave pc on their own offset, 3 here, behind the NOP, so every further run
// lands on them again. QUIT raises a new close request on each run, since TakeCloseMessage clears
// the previous one.
TEST_F(InterpreterTest, QuitAndEndStayOnTheirInstructionAndRequestTheClose) {
  WriteLoose("START", "NOP\nQUIT");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptPosition.pc, 3u);
  EXPECT_EQ(TakeCloseMessage(), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptPosition.pc, 3u);
  EXPECT_EQ(TakeCloseMessage(), 1);

  WriteLoose("START", "NOP\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  // END runs twice, but its box must be shown once for the same position, and PreviousOpcode
  // becomes 0xff.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ScriptPosition.pc, 3u);
  EXPECT_EQ(CloseMessagePending(), 1);
  size_t first = err.find("[START]");
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("[START]", first + 1), std::string::npos) << "one box for one position: " << err;
  EXPECT_EQ(PreviousOpcode, 0xff);
}

// The 8-byte VAR runs first and sets variable 1. The undefined byte then stops the script at pc 8
// with a box and a close request, yet RunScript still returns 1. The 0xff after it gives the file
// an end byte behind the undefined one.
TEST_F(InterpreterTest, UndefinedOpcodeShowsItsBoxAndStays) {
  for (uint8_t op : {0x00, 0x0d, 0x20, 0x80, 0xfe}) {
    ResetScriptState();
    std::vector<uint8_t> code = Assemble("VAR 1, 1, 0, 1");
    code.push_back(op);
    code.push_back(0xff);
    WriteLooseCode("START.scr", code);
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunScript(0, 0), 1) << (int)op;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[START]"), std::string::npos) << err;
    EXPECT_EQ(ScriptPosition.pc, 8u);
    EXPECT_EQ(PreviousOpcode, op);
    EXPECT_EQ(CloseMessagePending(), 1);
    EXPECT_EQ(ScriptVariables[1], 1);
  }
}

// Each instruction is followed by VAR and WAIT. If the instruction yields, the VAR does not run in
// this call and variable 1 stays 0.
TEST_F(InterpreterTest, YieldRulesOfDecodedOpcodes) {
  struct Case {
    const char* instruction;
    int yields;
  } cases[] = {
      {"MSG 1, 0, \"hello\"", 1},        {"BGM_PLAY 1, 500, \"track\"", 0},
      {"SE_PLAY 0, 0, 1, \"ding\"", 0},  // no sound device here: an effect that cannot play is not waited for
      {"SE_PLAY 0, 0, 0, \"ding\"", 0},
      {"ANIM_PART_STOP 1, 2, 1", 1},     {"ANIM_PART_STOP 1, 2, 0", 0},
      {"ANIM_IMAGE_POS 1, 2, 3, 4, 5", 1}, {"TRANSITION 7, 300", 1},
      {"BG_SHOW 1", 0}, {"CHOICE 1 \"a\" goto 0", 1},
      {"NOP", 0},                        {"0x8a", 0},
  };
  for (const Case& c : cases) {
    ResetScriptState();
    WriteLoose("START", std::string(c.instruction) + "\nVAR 1, 1, 0, 1\nWAIT\nEND");
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    EXPECT_EQ(RunScript(0, 0), 1);
    EXPECT_EQ(ScriptVariables[1], c.yields ? 0 : 1) << c.instruction;
  }
}

// With readSkip set, SKIP_TO_VAR writes 1 into VAR_SKIPPING and SKIP_TEST 7 writes 1 into variable
// 7. SCENARIO keeps 65535 whole.
TEST_F(InterpreterTest, ScenarioAndSkipOpcodes) {
  WriteLoose("START", "SCENARIO 65535\nSKIP_TO_VAR\nSKIP_TEST 7\nWAIT\nEND");
  MessageState.readSkip = 1;
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(MessageState.scenario, 65535u);
  EXPECT_EQ(ScriptVariables[VAR_SKIPPING], 1);
  EXPECT_EQ(ScriptVariables[7], 1);
}

TEST_F(InterpreterTest, CursorKindSetsTheDrawnCursorsKind) {
  WriteLoose("START", "CURSOR_KIND 3\nWAIT\nCURSOR_KIND -1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(FrameClocks.cursorKind, 3u);
  EXPECT_EQ(RunScript(0, 0), 1);
  // CURSOR_KIND -1 is stored as the unsigned 0xFFFFFFFF.
  EXPECT_EQ(FrameClocks.cursorKind, 0xFFFFFFFFu);  // a kind the tables lack: drawn as kind 0
  // Restores the default record so later tests do not start with the odd cursor kind.
  FrameClocks = FrameClocksRecord{};
}

// With a limit of 1000 instructions, a loop that never yields still returns 1 after more than 100
// passes.
TEST_F(InterpreterTest, InstructionLimitCutsAnEndlessLoopForTestsOnly) {
  WriteLoose("START", "top: VAR 2, 1, 0, 1\nIF 1 > 0, top\nGOTO top");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  SetScriptInstructionLimit(1000);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_GT(ScriptVariables[1], 100);
  // No int16 is below -32768, so this IF is always false and skips back to its own offset. The
  // limit is what ends the call, leaving pc at 0.
  WriteLoose("START", "top: IF 1 < -32768, top\nWAIT\nEND");  // an IF that skips back onto itself
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptPosition.pc, 0u);
}

// Not a fixture test, so it resets state itself and saves and restores the working folder. It
// builds one script from every table opcode that does not change the flow, with filler operands
// per operand type, and appends a tail that sets variable 1. It then runs frames with the
// per-frame updates a game loop would make until that tail runs.
TEST(ScriptDecode, EveryOpcodeOfTheTableRunsThrough) {
  // One instance of every opcode that does not change the flow; the script then reaches its end marker.
  ScriptFolder::ResetScriptState();
  int count = 0;
  const ScriptOpcodeInfo* table = ScriptOpcodeTable(&count);
  std::vector<uint8_t> code;
  for (int i = 0; i < count; i++) {
    const ScriptOpcodeInfo& info = table[i];
    // These opcodes are left out because they change the flow. 0xff, END, would stop the script
    // before it reaches the tail.
    if (strchr("\x01\x04\x06\x07\x09\x0a\xff", info.code)) continue;
    // The picture loads need their pictures (the stage's tests load them), REGION_LOAD its click map (the
    // region map's tests load one).
    if (info.code == 0x43 || info.code == 0x46 || info.code == 0x48 || info.code == 0x54 || info.code == 0x71 ||
        info.code == 0x73 || info.code == 0x50)
      continue;
    // So does MOVIE its movie (the movie tests play one; a missing one ends the run with its box).
    if (info.code == 0x61) continue;
    code.push_back(info.code);
    for (const ScriptOperandSpec& op : info.operands) {
      switch (op.type) {
        case OPERAND_NONE: break;
        case OPERAND_U16: case OPERAND_I16: case OPERAND_VAR: case OPERAND_READ_ID: code.insert(code.end(), {5, 0}); break;
        case OPERAND_I32: case OPERAND_TARGET: case OPERAND_SKIP: code.insert(code.end(), {0, 0, 0, 0}); break;
        case OPERAND_STRING: code.insert(code.end(), {'a', 'b', 0}); break;
        case OPERAND_CHOICES: code.insert(code.end(), {1, 0, 1, 0, 'x', 0, 6, 0, 0, 0, 0, 0}); break;
        default: code.push_back(0); break;
      }
    }
  }
  std::vector<uint8_t> tail = Assemble("VAR 1, 1, 0, 1\nWAIT\nEND");
  code.insert(code.end(), tail.begin(), tail.end());
  ReleaseScript();
  TempDir dir;
  WriteBytes(dir / "ALL.scr", Stored(code));
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // A null archive means loose files only. The code stays in memory after loading, so the folder
  // can be restored at once.
  ASSERT_EQ(LoadScript(nullptr, "ALL"), 1);
  ASSERT_EQ(chdir(cwd), 0);
  Settings.EffectSkip = 1;  // no display here: the message window shows without its animation
  MsgWindowSkin.fadeActive = 0;  // (one an earlier test started could never step without a display)
  Settings.MsgSpeed = 0;
  // The loop stops as soon as the tail's VAR sets variable 1, with at most 200 frames for the
  // waits to end.
  for (int frame = 0; frame < 200 && ScriptVariables[1] == 0; frame++) {
    UpdateScriptTimer(PlatformTimeMs());
    DrawTransition(PlatformTimeMs());  // the stage's waits end as the frame update ends them
    UpdateLayerScrolls(PlatformTimeMs());
    DrawMessageText(6, 0);     // messages are revealed and released as a player's clicks release them
    ReleaseWaitingMessage();
    SkipState.autoOnce = 0;    // (a click also disarms the one-shot auto advance)
    StepZoomLayers(PlatformTimeMs());
    ChoiceBlock.active = 0;    // (the choice is not taken: its jump would lead back to the start)
    ASSERT_EQ(RunScript(0, 0), 1) << frame;
  }
  EXPECT_EQ(ScriptVariables[1], 1) << "stopped at " << ScriptPosition.pc;
  // No opcode with these filler operands may reach an error path.
  EXPECT_EQ(CloseMessagePending(), 0);
  Settings.EffectSkip = 0;
  ScriptFolder::ResetScriptState();
}
