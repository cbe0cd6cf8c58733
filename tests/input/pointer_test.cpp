// The pointer: mouse or key mode, glides, the order the screens get the input in, and the drawn cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/framedraw.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "display/display.h"
#include "display/slots.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script/script.h"
#include "tests/frame/chip.h"
#include "tests/testutil.h"

namespace {

uint32_t g_now;
uint32_t Now() { return g_now; }
void Sleep(uint32_t ms) { g_now += ms; }
std::vector<std::string> g_calls;

class PointerTest : public ::testing::Test {
 protected:
  InputState keyboard{}, pad{};
  MouseState mouse{};
  void SetUp() override {
    ResetFrameState();
    Settings = SettingsRecord{};
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    PlatformSetTimeSource(Now, Sleep);
    g_now = 1000;
    g_calls.clear();
    MouseInClient = 1;
    InputDispatch.HandleKeyInput = [](uint32_t, const InputState* k, const InputState* p) {
      if (k->pressed || p->pressed) g_calls.push_back("key");
    };
    InputDispatch.HandleMouseHover = [](int32_t w) { g_calls.push_back("hover " + std::to_string(w)); };
    InputDispatch.HandleLeftClick = [](uint16_t x, uint16_t y) {
      g_calls.push_back("left " + std::to_string(x) + "," + std::to_string(y));
    };
    InputDispatch.HandleRightClick = [](uint16_t, uint16_t) { g_calls.push_back("right"); };
    InputDispatch.HandleMiddleClick = [](uint16_t, uint16_t) { g_calls.push_back("middle"); };
    InputDispatch.NoButtonPressed = [] { g_calls.push_back("none"); };
  }
  void TearDown() override {
    InputDispatch = InputDispatchTable{};
    PlatformSetTimeSource(nullptr, nullptr);
    PlatformWindowQuit();
    ResetFrameState();
    SkippableScriptFlag = 0;
    FrameClocks = FrameClocksRecord{};
  }
  void Update() { UpdatePointer(&keyboard, &mouse, &pad, g_now); }
  void Pointer(int x, int y) {
    PlatformTestWindow.cursorX = x;
    PlatformTestWindow.cursorY = y;
  }
};

TEST_F(PointerTest, MouseOrKeyMode) {
  const struct {
    int32_t dx, dy, wheel;
    uint16_t click;
    uint32_t key, padKey;
    uint32_t before, after;
  } cases[] = {
      {2, -2, 2, 0, 0, 0, 0, 0},   // a jitter of two counts keeps key mode
      {3, 0, 0, 0, 0, 0, 0, 1},    {0, -3, 0, 0, 0, 0, 0, 1},  {0, 0, 120, 0, 0, 0, 0, 1},
      {0, 0, 0, 1, 0, 0, 0, 1},    // a click
      {0, 0, 0, 0, 1, 0, 1, 0},    // a key
      {0, 0, 0, 0, 0, 16, 1, 0},   // a pad button
      {0, 0, 0, 2, 1, 0, 1, 1},    // a key and a click in one frame: mouse
      {0, 0, 0, 0, 0, 0, 1, 1},    {0, 0, 0, 0, 0, 0, 0, 0},  // nothing changes nothing
  };
  for (const auto& c : cases) {
    MouseInUse = c.before;
    mouse = MouseState{c.dx, c.dy, c.wheel, c.click, c.click, 0};
    keyboard = InputState{c.key, c.key, 0};
    pad = InputState{c.padKey, c.padKey, 0};
    Update();
    EXPECT_EQ(MouseInUse, c.after) << c.dx << " " << c.dy << " " << c.wheel << " " << c.click << " " << c.key;
  }
}

TEST_F(PointerTest, TheScreensGetTheInputInOrder) {
  Pointer(120, 340);
  mouse = MouseState{0, 0, -120, 7, 7, 0};
  keyboard = InputState{1, 1, 0};
  Update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"key", "hover -120", "left 120,340", "right", "middle"}));
  EXPECT_EQ(CursorX, 120);
  EXPECT_EQ(CursorY, 340);
  g_calls.clear();
  mouse = MouseState{5, 0, 0, 0, 0, 0};
  keyboard = InputState{};
  Update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hover 0", "none"}));
  // Outside the frame, not the game's pointer, or in key mode: no pointer input.
  g_calls.clear();
  mouse = MouseState{5, 0, 0, 1, 1, 0};
  Pointer(800, 10);
  Update();
  Pointer(-100000, 10);
  Update();
  Pointer(10, 10);
  MouseInClient = 0;
  Update();
  MouseInClient = 1;
  MouseInUse = 0;
  mouse = MouseState{};
  Update();
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PointerTest, GlideOverTimeAcrossTheClocksWrap) {
  CursorX = 100, CursorY = 500;
  g_now = 0xFFFFFF00u;  // the glide runs across the wrap of the millisecond clock
  StartCursorMove(400, 200, 400);
  mouse = MouseState{};
  const struct {
    uint32_t after;
    int32_t x, y;
  } steps[] = {{0, 100, 500}, {100, 175, 425}, {256, 292, 308}, {399, 399, 201}, {400, 400, 200}};
  for (const auto& s : steps) {
    g_now = 0xFFFFFF00u + s.after;
    Update();
    EXPECT_EQ(CursorX, s.x) << s.after;
    EXPECT_EQ(CursorY, s.y) << s.after;
    EXPECT_EQ(PlatformTestWindow.cursorX, s.x);  // the system pointer moves along
    EXPECT_EQ(CursorGlide.active, s.after < 400 ? 1u : 0u);
  }
  EXPECT_TRUE(g_calls.empty());  // nothing is dispatched while the pointer glides
  // Back to where the glide started.
  StartCursorMoveBack(0);
  Update();
  EXPECT_EQ(CursorX, 100);
  EXPECT_EQ(CursorY, 500);
  // A glide to a point far outside lands there without overflow.
  StartCursorMove(INT32_MIN, INT32_MAX, 100);
  g_now += 50;
  Update();
  EXPECT_EQ(CursorGlide.active, 1u);
  g_now += 50;
  Update();
  EXPECT_EQ(CursorX, INT32_MIN);
}

TEST_F(PointerTest, AKeyStopsTheGlideAndABackGlideWithoutAnEarlierOneGoesToTheCorner) {
  CursorX = 300, CursorY = 300;
  StartCursorMoveBack(100);
  EXPECT_EQ(CursorGlide.toX, 0);
  EXPECT_EQ(CursorGlide.toY, 0);
  StartCursorMove(500, 300, 100);
  g_now += 50;
  Update();
  EXPECT_EQ(CursorX, 400);
  keyboard = InputState{1, 1, 0};
  g_now += 10;
  Update();
  EXPECT_EQ(CursorGlide.active, 0u);
  EXPECT_EQ(CursorX, 400);  // stopped where it was
  EXPECT_EQ(MouseInUse, 0u);
}

// No glide waits for the mouse: one asked for while the keys or pad are in use (between frames, or by a key
// handler in the frame of the key) does not start, and the next move of the mouse puts the pointer where the
// player moves it, however long after; a later glide back still goes to where the last real glide started.
TEST_F(PointerTest, AGlideAskedForWhileTheKeysAreInUseNeverStarts) {
  static int s_glideInKeyHandler;
  InputDispatch.HandleKeyInput = [](uint32_t, const InputState* k, const InputState* p) {
    if ((k->pressed || p->pressed) && s_glideInKeyHandler) StartCursorMove(500, 500, 250);
  };
  const struct {
    const char* what;
    uint32_t key, padKey;
    int inKeyHandler, back;
  } cases[] = {
      {"a glide asked for after a key", 1, 0, 0, 0},
      {"a glide back asked for after a pad button", 0, 16, 0, 1},
      {"a glide asked for by the key's own handler", 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    CursorGlide = CursorGlideRecord{};
    MouseInUse = 1;
    CursorX = 100, CursorY = 100;
    StartCursorMove(300, 300, 0);  // a real glide: lands at the next frame
    mouse = MouseState{};
    Update();
    ASSERT_EQ(CursorX, 300) << c.what;
    s_glideInKeyHandler = c.inKeyHandler;
    keyboard = InputState{c.key, c.key, 0};
    pad = InputState{c.padKey, c.padKey, 0};
    Update();
    ASSERT_EQ(MouseInUse, 0u) << c.what;
    if (!c.inKeyHandler) {
      if (c.back)
        StartCursorMoveBack(250);
      else
        StartCursorMove(500, 500, 250);
    }
    EXPECT_EQ(CursorGlide.active, 0u) << c.what;
    keyboard = pad = InputState{};
    g_now += 60000;
    Pointer(600, 400);
    mouse = MouseState{10, 0, 0, 0, 0, 0};
    g_calls.clear();
    Update();
    EXPECT_EQ(CursorX, 600) << c.what;
    EXPECT_EQ(CursorY, 400) << c.what;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"hover 0", "none"})) << c.what;  // dispatched, not glided
    StartCursorMoveBack(0);
    EXPECT_EQ(CursorGlide.toX, 100) << c.what;
    EXPECT_EQ(CursorGlide.toY, 100) << c.what;
  }
  s_glideInKeyHandler = 0;
}

// The drawn cursor on a headless windowed display, over a frame of one colour.
class DrawnCursorTest : public PointerTest {
 protected:
  TempDir dir;
  PlatformSurface* back = nullptr;
  PlatformSurface* frame = nullptr;
  uint32_t sceneColour = 0;
  void SetUp() override {
    PointerTest::SetUp();
    Settings.InstallType = 2;
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    WriteInterfaceArchive(dir / "CHIP.ARC");
    ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
    ASSERT_TRUE(CreateSlotSurface(0, 800, 600));
    ASSERT_EQ(LoadCursorPictures(), 1);
    back = SlotSurface(kSlotBackBuffer);
    frame = SlotSurface(0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->depth, 32u);
    RectLTRB all{0, 0, 800, 600};
    ASSERT_TRUE(FillSlotRect(0, 0x00204060, &all));
    ASSERT_TRUE(PlatformBltFast(back, 0, 0, frame, nullptr, 0));
    sceneColour = At(frame, 0, 0);
  }
  void TearDown() override {
    FreeCursorPictures();
    ReleaseDisplay();
    ClearSlotRecords();
    PointerTest::TearDown();
  }
  static uint32_t At(const PlatformSurface* s, int x, int y) {
    uint32_t v;
    memcpy(&v, s->pixels + (size_t)y * s->pitch + (size_t)x * 4, 4);
    return v & 0xFFFFFF;
  }
  // The cell's white inside is on the back buffer with its point at (x, y); the frame beneath is untouched.
  void ExpectCursorAt(int x, int y) {
    EXPECT_EQ(At(back, x + 3, y + 3), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(At(back, x + 20, y + 20), sceneColour);  // outside the mask's triangle
    EXPECT_EQ(At(frame, x + 3, y + 3), sceneColour);
  }
  void ExpectNoCursor() {
    for (int y = 0; y < 600; y += 3)
      for (int x = 0; x < 800; x += 3) ASSERT_EQ(At(back, x, y), sceneColour) << x << "," << y;
  }
};

TEST_F(DrawnCursorTest, FollowsThePointerAndCostsNothingWhenStill) {
  CursorX = 100, CursorY = 200;
  DrawCursor();
  ExpectCursorAt(100, 200);
  uint32_t generation = back->generation;
  DrawCursor();  // the same cursor over the same frame: the back buffer is not written
  EXPECT_EQ(back->generation, generation);
  CursorX = 300;
  DrawCursor();
  ExpectCursorAt(300, 200);
  EXPECT_EQ(At(back, 103, 203), sceneColour);  // the old place shows the frame again
  // Key mode: the cursor goes.
  MouseInUse = 0;
  DrawCursor();
  ExpectNoCursor();
  MouseInUse = 1;
  // A kind the tables do not hold draws as kind 0; a frame past its kind's count as frame 0.
  FrameClocks.cursorKind = 7;
  FrameClocks.cursorFrame = 3;
  DrawCursor();
  ExpectCursorAt(300, 200);
  // The "brand" script, and SystemDraw: no drawn cursor.
  SkippableScriptFlag = 1;
  DrawCursor();
  ExpectNoCursor();
  SkippableScriptFlag = 0;
  Settings.SystemDraw = 1;
  DrawCursor();
  ExpectNoCursor();
}

TEST_F(DrawnCursorTest, FullScreenHoldsThePointerInsideTheFrame) {
  FullScreenActive = 1;
  CursorX = -5, CursorY = 700;
  DrawCursor();
  EXPECT_EQ(CursorX, 0);
  EXPECT_EQ(CursorY, 599);
  EXPECT_EQ(MouseInClient, 1u);
  EXPECT_EQ(At(back, 3, 599), 0u);  // the cell's top row (its black border) on the bottom row
  EXPECT_EQ(At(back, 3, 598), sceneColour);
}

TEST_F(DrawnCursorTest, LeavingTheWindowHandsThePointerBack) {
  HideSystemCursor();
  CursorX = 100, CursorY = 100;
  DrawCursor();
  ExpectCursorAt(100, 100);
  Pointer(-3000, 50000);
  Update();
  DrawCursor();
  EXPECT_EQ(MouseInClient, 0u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 1);
  EXPECT_EQ(PlatformTestWindow.cursorX, -3000);  // at the same spot
  ExpectNoCursor();
  // Until the pointer comes back the game neither reads nor draws it.
  Pointer(200, 200);
  mouse = MouseState{10, 0, 0, 0, 0, 0};
  Update();
  DrawCursor();
  ExpectNoCursor();
}

// The window layer's leave event hands the pointer back even when the pointer is still read inside the
// frame (the window system reports the last place it saw): the drawn arrow goes, the frame under it shows
// again, and the system pointer is shown where it is. Full screen the pointer cannot leave.
TEST_F(DrawnCursorTest, TheWindowsLeaveEventTakesTheArrowOff) {
  HideSystemCursor();
  Pointer(100, 100);
  Update();
  DrawCursor();
  ExpectCursorAt(100, 100);
  PlatformTestPushEvent(PlatformEvent{PLATFORM_EVENT_MOUSE_LEAVE, 0, 0, 0, -40, 100});
  PlatformEvent ev;
  while (PlatformPollEvent(&ev)) WindowProc(ev);
  Update();
  DrawCursor();
  EXPECT_EQ(MouseInClient, 0u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 1);
  EXPECT_EQ(PlatformTestWindow.cursorX, 100);  // shown where it is, not moved
  EXPECT_EQ(CursorX, -40);
  ExpectNoCursor();
  // Coming back over the frame, the game takes the pointer again.
  Pointer(200, 200);
  WindowProc(PlatformEvent{PLATFORM_EVENT_MOUSE_MOVE, 0, 0, 0, 200, 200});
  EXPECT_EQ(PlatformTestWindow.cursorShown, 0);
  Update();
  DrawCursor();
  ExpectCursorAt(200, 200);
  FullScreenActive = 1;
  WindowProc(PlatformEvent{PLATFORM_EVENT_MOUSE_LEAVE, 0, 0, 0, -40, 100});
  EXPECT_EQ(MouseInClient, 1u);
  EXPECT_EQ(PlatformTestWindow.cursorShown, 0);
}

}  // namespace
