// The main loop's pass: its order, what an inactive pass does, and the 16 ms pacing on an injected clock.
#include <gtest/gtest.h>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/settings.h"
#include "tests/frame/harness.h"

namespace {

class LoopTest : public ::testing::Test {
 protected:
  FrameHarness h;
  void SetUp() override {
    Settings = SettingsRecord{};
    InstallHarness(&h);
    const char* why;
    ASSERT_TRUE(PlatformWindowInit(&why));
    ASSERT_TRUE(CreateMainWindow());
    FrameTiming.last = h.now;
  }
  void TearDown() override { UninstallHarness(); }
};

const std::vector<std::string> kPass = {"TakeInputSnapshot", "UpdatePointer", "UpdateTimers", "RunScript",
                                        "UpdateFrame", "DrawCursor", "PresentFrame", "Autosave"};

TEST_F(LoopTest, ActivePassRunsEveryStepInOrder) {
  RunFramePass();
  EXPECT_EQ(h.calls, kPass);
}

TEST_F(LoopTest, InactivePassRunsNoFrameButPresentsWindowedAndServesAutosave) {
  AppActive = 0;
  RunFramePass();
  EXPECT_EQ(h.calls, (std::vector<std::string>{"ClearInputBuffers", "PresentFrame", "Autosave"}));
  h.calls.clear();
  FullScreenActive = 1;  // an inactive full-screen program presents nothing
  RunFramePass();
  EXPECT_EQ(h.calls, (std::vector<std::string>{"ClearInputBuffers", "Autosave"}));
  h.calls.clear();
  RedrawRequest = 1;  // one frame runs, then the request is spent
  RunFramePass();
  EXPECT_EQ(h.calls, (std::vector<std::string>{"ClearInputBuffers", "UpdatePointer", "UpdateTimers", "RunScript",
                                               "UpdateFrame", "DrawCursor", "Autosave"}));
  EXPECT_EQ(RedrawRequest, 0u);
}

TEST_F(LoopTest, InactivePassReportsAHeldKeyReleasedOnce) {
  KeyboardInput = InputState{0x11, 0x01, 0x00};
  PadInput = InputState{0x20, 0x20, 0x00};
  MouseInput = MouseState{3, 4, 0, 1, 1, 0};
  AppActive = 0;
  RunFramePass();
  EXPECT_EQ(KeyboardInput.released, 0x11u);
  EXPECT_EQ(KeyboardInput.held, 0u);
  EXPECT_EQ(KeyboardInput.pressed, 0u);
  EXPECT_EQ(PadInput.released, 0x20u);
  EXPECT_EQ(MouseInput.dx, 3);  // the mouse record is left as it is
  RunFramePass();
  EXPECT_EQ(KeyboardInput.released, 0u);
  EXPECT_EQ(PadInput.released, 0u);
}

TEST_F(LoopTest, NoFrameAfterTheClose) {
  PostCloseMessage();
  int code = -1;
  EXPECT_EQ(PumpMessages(&code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(QuitFlag, 1u);
  h.calls.clear();
  PlatformTestPushEvent(PlatformEvent{PLATFORM_EVENT_PAINT, 0, 0, 0, 0, 0});
  PlatformTestPushEvent(PlatformEvent{PLATFORM_EVENT_CLOSE, 0, 0, 0, 0, 0});
  RunFramePass();
  EXPECT_EQ(PumpMessages(&code), 1);
  EXPECT_TRUE(h.calls.empty());
}

// Runs the loop until the pass `passes` (0-based) asks to close.
static void RunPasses(int passes) {
  H->closeAfterPasses = passes;
  RunMainLoop();
}

TEST_F(LoopTest, ShortPassSleepsTheRestOf16ms) {
  h.workMs = 5;
  RunPasses(2);
  // Passes 0 and 1 sleep 11 ms; pass 2 closes and leaves at its first pump.
  EXPECT_EQ(h.sleeps, (std::vector<uint32_t>{11, 11}));
  ASSERT_EQ(h.dts.size(), 3u);
  EXPECT_EQ(h.dts[1], 16u);
  EXPECT_EQ(h.dts[2], 16u);
}

TEST_F(LoopTest, LongPassDoesNotSleepAndTheNextDtIsItsLength) {
  h.workMs = 40;
  RunPasses(2);
  EXPECT_TRUE(h.sleeps.empty());
  ASSERT_EQ(h.dts.size(), 3u);
  EXPECT_EQ(h.dts[1], 40u);
  EXPECT_EQ(h.dts[2], 40u);
}

TEST_F(LoopTest, PacingAcrossTheClockWrap) {
  h.now = 0xFFFFFFF8u;
  FrameTiming.last = h.now;
  h.workMs = 5;
  RunPasses(1);
  EXPECT_EQ(h.sleeps, (std::vector<uint32_t>{11}));
  EXPECT_EQ(h.dts[1], 16u);
}

}  // namespace
