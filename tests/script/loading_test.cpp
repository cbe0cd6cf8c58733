// Script files: the byte rotation, where a script is found, the special names, failed loads and the call stack.
#include <sys/stat.h>

#include "tests/script/fixture.h"

// Each byte is checked in both directions: decoding gives the code, and encoding gives back the
// stored byte. The full-range loop then shows that encoding followed by decoding leaves all 256
// values unchanged.
TEST(ScriptBytes, RotationTable) {
  struct Case {
    uint8_t stored, code;
  } cases[] = {{0x04, 0x01}, {0x01, 0x40}, {0xFF, 0xFF}, {0x00, 0x00}, {0x80, 0x20}, {0x02, 0x80}, {0xFC, 0x3F}};
  for (const Case& c : cases) {
    uint8_t b = c.stored;
    DecodeScriptBytes(&b, 1);
    EXPECT_EQ(b, c.code) << "stored " << (int)c.stored;
    EncodeScriptBytes(&b, 1);
    EXPECT_EQ(b, c.stored);
  }
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; i++) all[i] = (uint8_t)i;
  std::vector<uint8_t> copy = all;
  EncodeScriptBytes(copy.data(), 256);
  DecodeScriptBytes(copy.data(), 256);
  EXPECT_EQ(copy, all);
}

using LoadScriptTest = ScriptFolder;

// The archive's START sets variable 1 to 2 and the loose "start.SCR" sets it to 1. Matching
// ignores the case of both the name and the extension, and the loose file is tried first.
// ScriptPosition.name keeps the name as it was requested.
TEST_F(LoadScriptTest, LooseFileBeforeArchiveAndCaseIgnored) {
  WriteArchive({{"START", "VAR 1, 1, 0, 2\nWAIT\nEND"}, {"ONLYARC", "VAR 1, 1, 0, 3\nWAIT\nEND"}});
  WriteLooseCode("start.SCR", Assemble("VAR 1, 1, 0, 1\nWAIT\nEND"));
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 1) << "the loose file wins over the archive entry";

  ASSERT_EQ(LoadScript("RIO.ARC", "onlyarc"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 3) << "the archive entry when no loose file exists";

  // An empty or null archive name, or an archive file that does not exist, leaves only loose
  // files, so a script found only in the archive fails with 0.
  EXPECT_EQ(LoadScript("", "onlyarc"), 0) << "no archive: only loose files";
  EXPECT_EQ(LoadScript(nullptr, "onlyarc"), 0);
  EXPECT_EQ(LoadScript("RIO.ARC", "missing"), 0);
  EXPECT_EQ(LoadScript("NOPE.ARC", "onlyarc"), 0);
}

// Separators, dot names, an empty name and absolute paths are refused even though the files exist.
// The 13-character name is refused even with its file present, while 12 characters fit the name
// field.
TEST_F(LoadScriptTest, NamesThatAreNotPlainNeverReachTheFiles) {
  // A script one folder up and one in a sub-folder: neither may be reached by a script name.
  std::string sub = dir / "sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  WriteBytes(sub + "/inner.scr", Stored(Assemble("WAIT")));
  WriteBytes(dir / "twelvechars1.scr", Stored(Assemble("WAIT")));
  WriteBytes(dir / "thirteenchar1.scr", Stored(Assemble("WAIT")));
  const char* refused[] = {"sub/inner", "sub\\inner", "../x", "..", ".", "", "thirteenchar1", "/etc/passwd"};
  for (const char* name : refused) EXPECT_EQ(LoadScript("RIO.ARC", name), 0) << name;
  EXPECT_EQ(LoadScript("RIO.ARC", "twelvechars1"), 1) << "12 characters fit the name field";
  EXPECT_EQ(LoadScript("RIO.ARC", nullptr), 0);
}

// A failed load must leave the buffer, pc and name untouched, so the current script resumes at its
// next instruction.
TEST_F(LoadScriptTest, FailedLoadKeepsTheRunningScript) {
  WriteLoose("START", "VAR 1, 1, 0, 5\nWAIT\nVAR 1, 2, 0, 6\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  uint8_t* buffer = ScriptPosition.buffer;
  uint32_t pc = ScriptPosition.pc;
  EXPECT_EQ(LoadScript("RIO.ARC", "missing"), 0);
  EXPECT_EQ(ScriptPosition.buffer, buffer);
  EXPECT_EQ(ScriptPosition.pc, pc);
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[2], 6) << "the running script goes on";
}

// JUMP to a missing script halts with a box naming the target and a close request. The current
// script stays loaded but every run returns 0 until a later load succeeds.
TEST_F(LoadScriptTest, JumpToMissingScriptIsFatalAndKeepsTheScript) {
  WriteLoose("START", "VAR 1, 1, 0, 5\nJUMP \"gone\"\nVAR 1, 2, 0, 6\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[gone]"), std::string::npos) << err;
  EXPECT_EQ(CloseMessagePending(), 1);
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_NE(ScriptPosition.buffer, nullptr);
  EXPECT_EQ(RunScript(0, 0), 0) << "halted after a fatal error";
  EXPECT_EQ(ScriptVariables[2], 0);
  // A later successful load runs again.
  WriteLoose("NEXT", "VAR 1, 3, 0, 7\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "NEXT"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[3], 7);
}

// Before each load, every flag is set to 1 so that any clearing shows. A brand name in any case
// sets SkippableScriptFlag. A mainmenu name clears five message flags but not pending, and other
// names change nothing.
TEST_F(LoadScriptTest, SpecialNamesIgnoreCase) {
  for (const char* name : {"brand", "BRAND", "mainmenu", "MainMenu", "other"}) WriteLoose(name + std::string(), "WAIT");
  struct Case {
    const char* name;
    uint32_t skippable;
    uint32_t skipCleared;
  } cases[] = {{"brand", 1, 0}, {"BRAND", 1, 0}, {"MainMenu", 0, 1}, {"mainmenu", 0, 1}, {"other", 0, 0}};
  for (const Case& c : cases) {
    MessageState.skip = MessageState.readSkip = MessageState.clickInterrupted = 1;
    MessageState.messageWaiting = MessageState.windowHidden = MessageState.pending = 1;
    ASSERT_EQ(LoadScript("RIO.ARC", c.name), 1) << c.name;
    EXPECT_EQ(SkippableScriptFlag, c.skippable) << c.name;
    uint32_t want = c.skipCleared ? 0 : 1;
    EXPECT_EQ(MessageState.skip, want) << c.name;
    EXPECT_EQ(MessageState.readSkip, want) << c.name;
    EXPECT_EQ(MessageState.clickInterrupted, want) << c.name;
    EXPECT_EQ(MessageState.messageWaiting, want) << c.name;
    EXPECT_EQ(MessageState.windowHidden, want) << c.name;
    EXPECT_EQ(MessageState.pending, 1u) << "pending is not among the flags mainmenu clears";
  }
}

using CallStackTest = ScriptFolder;

// START and every deep add 1 to variable 10 and then call deep again. Eight frames fit: START and
// seven deep callers. So the eighth deep's CALL fails after nine scripts have run, which gives
// variable 10 the value 9.
TEST_F(CallStackTest, EightNestedCallsAndTheNinthFails) {
  WriteLoose("START", "VAR 2, 10, 0, 1\nCALL \"deep\"\nWAIT\nEND");
  WriteLoose("deep", "VAR 2, 10, 0, 1\nCALL \"deep\"\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ScriptCallStack.depth, 8u);
  EXPECT_EQ(ScriptVariables[10], 9) << "START and eight calls ran";
  EXPECT_NE(err.find("[deep]"), std::string::npos) << err;
  EXPECT_EQ(CloseMessagePending(), 1);
  EXPECT_STREQ(ScriptCallStack.frames[0].name, "START");
  for (int i = 1; i < 8; i++) EXPECT_STREQ(ScriptCallStack.frames[i].name, "deep");
}

// sub has no WAIT before RETURN, so the call and the return happen in one RunScript call. The
// caller's scenario 5, saved at the CALL, replaces sub's 9.
TEST_F(CallStackTest, ReturnResumesBehindTheCallWithTheCallersScenario) {
  WriteLoose("START", "SCENARIO 5\nCALL \"sub\"\nVAR 1, 11, 0, 7\nWAIT\nEND");
  WriteLoose("sub", "SCENARIO 9\nVAR 1, 12, 0, 3\nRETURN\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[12], 3);
  EXPECT_EQ(ScriptVariables[11], 7);
  EXPECT_EQ(MessageState.scenario, 5u);
  EXPECT_EQ(ScriptCallStack.depth, 0u);
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(CloseMessagePending(), 0);
}

// ReturnFromScript called directly at depth 0 also reports 0.
TEST_F(CallStackTest, ReturnAtDepthZeroIsFatal) {
  WriteLoose("START", "RETURN\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[START]"), std::string::npos) << err;
  EXPECT_EQ(CloseMessagePending(), 1);
  EXPECT_EQ(ReturnFromScript(), 0);
}

// The caller's file is deleted after the CALL. RETURN still pops the frame, then fails to reload
// START, so the box names START and sub stays loaded.
TEST_F(CallStackTest, ReturnToAMissingCallerPopsTheFrameAndFails) {
  WriteLoose("START", "CALL \"sub\"\nWAIT\nEND");
  WriteLoose("sub", "WAIT\nRETURN\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  ASSERT_EQ(ScriptCallStack.depth, 1u);
  ASSERT_EQ(unlink((dir / "START.scr").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunScript(0, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[START]"), std::string::npos) << "the box names the caller: " << err;
  EXPECT_EQ(ScriptCallStack.depth, 0u);
  EXPECT_STREQ(ScriptPosition.name, "sub") << "the called script stays loaded";
}

// brand sets SkippableScriptFlag, and its TIMER_START arms a wait. AbortCalledScript ends the
// wait, returns behind the CALL and clears the flag. So the next run sets variable 1, while
// brand's variable 2 is never written.
TEST_F(CallStackTest, AbortCalledScriptReturnsToTheCaller) {
  WriteLoose("START", "CALL \"brand\"\nVAR 1, 1, 0, 1\nWAIT\nEND");
  WriteLoose("brand", "TIMER_START 50\nWAIT\nVAR 1, 2, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(SkippableScriptFlag, 1u);
  EXPECT_EQ(ScriptTimer.wait, 1u);
  AbortCalledScript();
  EXPECT_EQ(ScriptTimer.wait, 0u);
  EXPECT_EQ(ScriptCallStack.depth, 0u);
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(SkippableScriptFlag, 0u);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[1], 1);
  EXPECT_EQ(ScriptVariables[2], 0);
  EXPECT_EQ(CloseMessagePending(), 0);

  // Without a caller it only ends the waits.
  AbortCalledScript();
  EXPECT_STREQ(ScriptPosition.name, "START");
  EXPECT_EQ(CloseMessagePending(), 0);
}

// With the caller's file gone, the abort cannot return. It shows a box naming START, requests the
// close and leaves the interpreter halted.
TEST_F(CallStackTest, AbortWithAMissingCallerIsFatal) {
  WriteLoose("START", "CALL \"brand\"\nWAIT\nEND");
  WriteLoose("brand", "WAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);
  ASSERT_EQ(unlink((dir / "START.scr").c_str()), 0);
  testing::internal::CaptureStderr();
  AbortCalledScript();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[START]"), std::string::npos) << err;
  EXPECT_EQ(CloseMessagePending(), 1);
  EXPECT_EQ(RunScript(0, 0), 0);
}
