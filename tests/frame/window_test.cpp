// The window procedure: creation in either mode, the full-screen toggle, pauses, moves and paints.
#include <gtest/gtest.h>

#include <cstring>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/settings.h"
#include "tests/frame/harness.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  FrameHarness h;
  void SetUp() override {
    Settings = SettingsRecord{};
    InstallHarness(&h);
    const char* why;
    ASSERT_TRUE(PlatformWindowInit(&why));
  }
  void TearDown() override { UninstallHarness(); }
  static void Send(int kind, int active = 0, int minimised = 0, int click = 0, int x = 0, int y = 0) {
    WindowProc(PlatformEvent{kind, active, minimised, click, x, y});
  }
};

TEST_F(WindowTest, ModeFromSettingsAndDesktop) {
  const struct {
    int w, h, depth;
    uint32_t displayMode;
    int full, allowed;
  } cases[] = {
      {1920, 1080, 32, 0, 0, 1}, {1920, 1080, 32, 1, 1, 1}, {1920, 1080, 8, 0, 1, 0},
      {640, 480, 32, 0, 1, 0},   {800, 600, 16, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.depth << " mode " << c.displayMode);
    PlatformDestroyWindow();
    PlatformTestWindow.desktopWidth = c.w;
    PlatformTestWindow.desktopHeight = c.h;
    PlatformTestWindow.desktopDepth = c.depth;
    Settings.DisplayMode = c.displayMode;
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ((int)FullScreenActive, c.full);
    EXPECT_EQ(PlatformTestWindow.fullScreen, c.full);
    EXPECT_EQ((int)WindowModeAllowed, c.allowed);
  }
}

TEST_F(WindowTest, WindowPositionKeptOrCentredWhenOffTheDesktop) {
  const struct {
    int x, y, wantX, wantY;
  } cases[] = {{100, 50, 100, 50}, {-30, -20, -30, -20}, {2000, 10, 560, 240}, {10, 1100, 560, 240},
               {-900, 0, 560, 240}};
  for (const auto& c : cases) {
    PlatformDestroyWindow();
    Settings.WndPos[0] = c.x;
    Settings.WndPos[1] = c.y;
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(PlatformTestWindow.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(PlatformTestWindow.y, c.wantY) << c.x << "," << c.y;
  }
}

TEST_F(WindowTest, WindowPositionOnAnyDisplayIsKept) {
  // A second display right of the first, lower down, and one left of it: the desktop spans them all, and a
  // window on any of them stays where the player left it.
  const struct {
    int display[4];
    int x, y, wantX, wantY;
  } cases[] = {
      {{1920, 200, 1280, 1024}, 2000, 300, 2000, 300},
      {{1920, 200, 1280, 1024}, 3000, 1100, 3000, 1100},
      {{1920, 200, 1280, 1024}, 2000, -700, 560, 240},   // above the second display: off both
      {{1920, 200, 1280, 1024}, 3200, 300, 560, 240},    // right of the second display
      {{1920, 200, 1280, 1024}, 100, 1100, 560, 240},    // under the first display, left of the second
      {{-1280, 0, 1280, 1024}, -900, 0, -900, 0},
      {{-1280, 0, 1280, 1024}, -2100, 0, 560, 240},
  };
  for (const auto& c : cases) {
    PlatformDestroyWindow();
    memcpy(PlatformTestWindow.secondDisplay, c.display, sizeof c.display);
    Settings.WndPos[0] = c.x;
    Settings.WndPos[1] = c.y;
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(PlatformTestWindow.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(PlatformTestWindow.y, c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(Settings.WndPos[0], c.wantX);
  }
}

TEST_F(WindowTest, ToggleSwitchesModeRecordsItAndCentresTheCursor) {
  ASSERT_TRUE(CreateMainWindow());
  PlatformTestWindow.cursorX = 5;
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_EQ(FullScreenActive, 1u);
  EXPECT_EQ(PlatformTestWindow.fullScreen, 1);
  EXPECT_EQ(Settings.DisplayMode, 1u);
  EXPECT_EQ(PlatformTestWindow.cursorX, 400);
  EXPECT_EQ(PlatformTestWindow.cursorY, 300);
  EXPECT_EQ(CallsAmong({"ReleaseDisplay", "InitDisplay"}), (std::vector<std::string>{"ReleaseDisplay", "InitDisplay"}));
  EXPECT_EQ(DisplaySwitching, 0u);
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_EQ(FullScreenActive, 0u);
  EXPECT_EQ(Settings.DisplayMode, 0u);
  EXPECT_FALSE(CloseMessagePending());
}

TEST_F(WindowTest, ToggleDoesNothingWhenOnlyFullScreenFits) {
  PlatformTestWindow.desktopWidth = 640;
  PlatformTestWindow.desktopHeight = 480;
  ASSERT_TRUE(CreateMainWindow());
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_EQ(FullScreenActive, 1u);
  EXPECT_TRUE(h.calls.empty());
}

TEST_F(WindowTest, ToggleThatCannotMakeTheDisplayClosesTheProgram) {
  ASSERT_TRUE(CreateMainWindow());
  h.displayResult = 0;
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_TRUE(CloseMessagePending());
  TakeCloseMessage();
  h.displayResult = 1;
  PlatformTestWindow.failFullScreen = 1;
  uint32_t before = FullScreenActive;
  Send(PLATFORM_EVENT_TOGGLE_SCREEN);
  EXPECT_TRUE(CloseMessagePending());
  EXPECT_EQ(FullScreenActive, before);  // the window system refused: the mode stays
}

TEST_F(WindowTest, PauseFromDeactivationToActivationShiftsOnce) {
  ASSERT_TRUE(CreateMainWindow());
  PlatformTestWindow.cursorX = 100;
  PlatformTestWindow.cursorY = 100;
  h.now = 5000;
  Send(PLATFORM_EVENT_ACTIVATE, 0);
  EXPECT_EQ(AppActive, 0u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 1);
  EXPECT_EQ(CountCalls("StopSkipMode"), 1);
  h.now = 5100;
  Send(PLATFORM_EVENT_ACTIVATE, 0);  // a second deactivation does not restart the pause
  h.now = 5250;
  Send(PLATFORM_EVENT_ACTIVATE, 1);
  EXPECT_EQ(AppActive, 1u);
  EXPECT_EQ(MouseInClient, 1u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 0);
  EXPECT_EQ(h.shifts, (std::vector<uint32_t>{250}));
  Send(PLATFORM_EVENT_ACTIVATE, 1);  // activation without a pause shifts nothing
  EXPECT_EQ(h.shifts.size(), 1u);
}

TEST_F(WindowTest, MinimiseStartsNoPauseAndAClickOnTheFrameEndsOneWithoutTheCursorSteps) {
  ASSERT_TRUE(CreateMainWindow());
  h.now = 100;
  Send(PLATFORM_EVENT_ACTIVATE, 0, 1);
  EXPECT_EQ(AppActive, 0u);
  EXPECT_EQ(MouseInClient, 0u);
  EXPECT_EQ(PauseOpen, 0u);
  Send(PLATFORM_EVENT_ACTIVATE, 1);
  EXPECT_TRUE(h.shifts.empty());
  // Away 500 ms, back by a click on the title bar (pointer outside the frame): the pause ends with its own
  // span, the pointer is neither moved nor hidden.
  h.now = 1000;
  Send(PLATFORM_EVENT_ACTIVATE, 0);
  PlatformTestWindow.cursorX = 300;
  PlatformTestWindow.cursorY = -10;
  h.now = 1500;
  Send(PLATFORM_EVENT_ACTIVATE, 1, 0, 1);
  EXPECT_EQ(AppActive, 1u);
  EXPECT_EQ(PauseOpen, 0u);
  EXPECT_EQ(h.shifts, (std::vector<uint32_t>{500}));
  EXPECT_EQ(PlatformTestWindow.cursorY, -10);  // not moved
  EXPECT_EQ(PlatformTestWindow.cursorShown, 1);  // not hidden
  EXPECT_EQ(MouseInClient, 0u);
  // Five minutes of play, then away again for 200 ms: the second shift is 200 ms, not five minutes more.
  h.now = 1500 + 300000;
  Send(PLATFORM_EVENT_ACTIVATE, 0);
  h.now += 200;
  Send(PLATFORM_EVENT_ACTIVATE, 1);
  EXPECT_EQ(h.shifts, (std::vector<uint32_t>{500, 200}));
  // Activated with the pointer outside by the keyboard: the cursor goes to the centre.
  EXPECT_EQ(PlatformTestWindow.cursorX, 400);
  EXPECT_EQ(PlatformTestWindow.cursorY, 300);
  EXPECT_EQ(MouseInClient, 1u);
}

TEST_F(WindowTest, MoveRecordsTheWindowedPositionOnly) {
  ASSERT_TRUE(CreateMainWindow());
  PlatformTestWindow.x = 70;
  PlatformTestWindow.y = 80;
  Send(PLATFORM_EVENT_MOVE, 0, 0, 0, 70, 80);
  EXPECT_EQ(Settings.WndPos[0], 70);
  EXPECT_EQ(Settings.WndPos[1], 80);
  FullScreenActive = 1;
  PlatformTestWindow.x = 0;
  Send(PLATFORM_EVENT_MOVE);
  EXPECT_EQ(Settings.WndPos[0], 70);
}

TEST_F(WindowTest, PaintPresentsWindowedAndAsksForARedrawWhenThatFails) {
  ASSERT_TRUE(CreateMainWindow());
  Send(PLATFORM_EVENT_PAINT);
  EXPECT_EQ(h.calls, (std::vector<std::string>{"PresentFrame"}));
  EXPECT_EQ(RedrawRequest, 0u);
  h.presentResult = 0;
  Send(PLATFORM_EVENT_PAINT);
  EXPECT_EQ(CountCalls("RestoreLostSurfaces"), 1);
  EXPECT_EQ(RedrawRequest, 1u);
}

TEST_F(WindowTest, MouseEnteringTheFrameHidesTheCursor) {
  ASSERT_TRUE(CreateMainWindow());
  MouseInClient = 0;
  Send(PLATFORM_EVENT_MOUSE_MOVE, 0, 0, 0, 900, 10);
  EXPECT_EQ(MouseInClient, 0u);
  Send(PLATFORM_EVENT_MOUSE_MOVE, 0, 0, 0, 10, 10);
  EXPECT_EQ(MouseInClient, 1u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 0);
}

}  // namespace
