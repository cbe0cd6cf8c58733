// The input snapshot: held, pressed and released bits from the two buffers the poll fills, the key table,
// the mouse and the pad.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/input/inputtest.h"

namespace {

class SnapshotTest : public InputFixture {};

TEST_F(SnapshotTest, HeldPressedReleasedOverThreeSnapshots) {
  Open();
  PlatformInputKey(kDikSpace, 1);
  PollAndSnap();
  EXPECT_EQ(keyboard.held, 1u << kKeyBitSpace);
  EXPECT_EQ(keyboard.pressed, 1u << kKeyBitSpace);
  EXPECT_EQ(keyboard.released, 0u);
  PollAndSnap();  // still down: held, nothing new
  EXPECT_EQ(keyboard.held, 1u << kKeyBitSpace);
  EXPECT_EQ(keyboard.pressed, 0u);
  EXPECT_EQ(keyboard.released, 0u);
  PlatformInputKey(kDikSpace, 0);
  PollAndSnap();
  EXPECT_EQ(keyboard.held, 0u);
  EXPECT_EQ(keyboard.pressed, 0u);
  EXPECT_EQ(keyboard.released, 1u << kKeyBitSpace);
  PollAndSnap();
  EXPECT_EQ(keyboard.released, 0u);
}

TEST_F(SnapshotTest, APressShorterThanAPollIsSeenOnce) {
  Open();
  PlatformInputKey(kDikF1, 1);
  PlatformInputKey(kDikF1, 0);
  PlatformInputMouseButton(0, 1);
  PlatformInputMouseButton(0, 0);
  PollAndSnap();
  EXPECT_EQ(keyboard.pressed, 1u << kKeyBitF1);
  EXPECT_EQ(mouse.pressed, 1u);
  PollAndSnap();
  EXPECT_EQ(keyboard.pressed, 0u);
  EXPECT_EQ(keyboard.released, 1u << kKeyBitF1);
  EXPECT_EQ(mouse.released, 1u);
  PollAndSnap();
  EXPECT_EQ(keyboard.held | keyboard.pressed | keyboard.released, 0u);
}

TEST_F(SnapshotTest, PollsBetweenSnapshotsAreORedAndMotionSummed) {
  Open();
  PlatformInputKey(kDikUp, 1);
  PlatformInputMouseMotion(5, -3);
  PollInputDevices();
  PlatformInputKey(kDikUp, 0);
  PlatformInputKey(kDikDown, 1);
  PlatformInputMouseMotion(2, 1);
  PlatformInputWheel(-2);
  PollInputDevices();
  Snap();
  EXPECT_EQ(keyboard.pressed, (1u << kKeyBitUp) | (1u << kKeyBitDown));
  EXPECT_EQ(mouse.dx, 7);
  EXPECT_EQ(mouse.dy, -2);
  EXPECT_EQ(mouse.wheel, -240);  // 120 a notch
  // Two snapshots without a poll read the same buffer twice: the sums count again, no new presses.
  Snap();
  EXPECT_EQ(mouse.dx, 7);
  EXPECT_EQ(keyboard.pressed, 0u);
  EXPECT_EQ(keyboard.held, (1u << kKeyBitUp) | (1u << kKeyBitDown));
  // The next poll starts a fresh buffer.
  PollAndSnap();
  EXPECT_EQ(mouse.dx, 0);
  EXPECT_EQ(keyboard.held, 1u << kKeyBitDown);
  EXPECT_EQ(keyboard.released, 1u << kKeyBitUp);
}

// Every key of the table sets its own bit, keypad Enter sets Return's, and keys outside the table none.
TEST_F(SnapshotTest, EveryKeyOfTheTable) {
  Open();
  for (int bit = 0; bit < kKeyMapCount; bit++) {
    SCOPED_TRACE(bit);
    PlatformInputKey(KeyMapTable[bit], 1);
    PollAndSnap();
    EXPECT_EQ(keyboard.held, 1u << bit);
    PlatformInputKey(KeyMapTable[bit], 0);
    PollAndSnap();
    EXPECT_EQ(keyboard.held, 0u);
  }
  PlatformInputKey(kDikPadEnter, 1);
  PollAndSnap();
  EXPECT_EQ(keyboard.held, 1u << kKeyBitReturn);
  PlatformInputKey(kDikPadEnter, 0);
  PlatformInputKey(0x2A, 1);  // left Shift: not the game's
  PlatformInputKey(0, 1);     // no key, and codes outside the table's range, change nothing
  PlatformInputKey(256, 1);
  PlatformInputKey(-1, 1);
  PollAndSnap();
  PollAndSnap();
  EXPECT_EQ(keyboard.held, 0u);
}

TEST_F(SnapshotTest, SwappedButtons) {
  PlatformInputTestSwapButtons(1);  // read once, when the devices open
  Open();
  PlatformInputMouseButton(1, 1);  // the physical right button
  PlatformInputMouseButton(2, 1);  // middle stays where it is
  PollAndSnap();
  EXPECT_EQ(mouse.held, 1u | 4u);
  PlatformInputMouseButton(1, 0);
  PlatformInputMouseButton(0, 1);
  PollAndSnap();
  EXPECT_EQ(mouse.held, 2u | 4u);
  EXPECT_EQ(mouse.pressed, 2u);
  EXPECT_EQ(mouse.released, 1u);
}

TEST_F(SnapshotTest, OutsideTheWindowTheMouseReadsNothing) {
  Open();
  PlatformInputMouseButton(0, 1);
  PlatformInputMouseMotion(40, 40);
  PollAndSnap(0);
  EXPECT_EQ(mouse.held, 0u);
  EXPECT_EQ(mouse.pressed, 0u);
  EXPECT_EQ(mouse.dx, 0);  // motion outside would switch the game to mouse mode
  EXPECT_EQ(mouse.dy, 0);
  PollAndSnap(1);  // back inside with the button still down: pressed now
  EXPECT_EQ(mouse.pressed, 1u);
}

TEST_F(SnapshotTest, PadDirectionsButtonsAndDeadZone) {
  PlatformInputTestAttachPad(1);
  Open();
  const struct {
    int axis;
    int32_t value;
    uint32_t bits;
  } cases[] = {
      {0, 3000, 0},  {0, 3277, 0},  {0, 3400, 1u << kPadBitRight}, {0, -32768, 1u << kPadBitLeft},
      {1, -4000, 1u << kPadBitUp}, {1, 32767, 1u << kPadBitDown}, {1, -3000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    PlatformInputPadAxis(c.axis, c.value);
    PollAndSnap();
    EXPECT_EQ(pad.held, c.bits);
    PlatformInputPadAxis(c.axis, 0);
    PollAndSnap();
    EXPECT_EQ(pad.held, 0u);
  }
  // The d-pad gives the directions too; buttons 0..9 are bits 4..13; others do not exist.
  PlatformInputPadDirection(3, 1);
  PlatformInputPadButton(0, 1);
  PlatformInputPadButton(9, 1);
  PlatformInputPadButton(10, 1);
  PlatformInputPadButton(-1, 1);
  PlatformInputPadAxis(2, 32767);  // an axis the pad does not give
  PlatformInputPadDirection(4, 1);
  PollAndSnap();
  EXPECT_EQ(pad.held, (1u << kPadBitRight) | (1u << kPadBitButton0) | (1u << (kPadBitButton0 + 9)));
  PlatformInputPadDirection(3, 0);
  PlatformInputPadButton(0, 0);
  PlatformInputPadButton(9, 0);
  PollAndSnap();
  EXPECT_EQ(pad.held, 0u);
  // A stick read once up and once down between two snapshots reads up (the ORed axis word is negative).
  PlatformInputPadAxis(1, -20000);
  PollInputDevices();
  PlatformInputPadAxis(1, 20000);
  PollInputDevices();
  Snap();
  EXPECT_EQ(pad.held, 1u << kPadBitUp);
  PlatformInputPadAxis(1, 0);
  PollAndSnap();
}

TEST_F(SnapshotTest, PadDisabledOrAbsentSetsNothing) {
  PlatformInputTestAttachPad(1);
  Open();
  Settings.EnableJoyPad = 0;
  Snap();  // the snapshot hands the setting to the poll
  PlatformInputPadButton(1, 1);  // pressed and released while the pad is off: never seen
  PlatformInputPadButton(1, 0);
  PlatformInputPadButton(0, 1);
  PollAndSnap();
  EXPECT_EQ(pad.held, 0u);
  Settings.EnableJoyPad = 1;
  Snap();
  PollAndSnap();
  EXPECT_EQ(pad.held, 1u << kPadBitButton0);
  PlatformInputTestAttachPad(0);  // unplugged: the record goes to 0
  PollAndSnap();
  EXPECT_EQ(pad.held | pad.pressed | pad.released, 0u);
}

TEST_F(SnapshotTest, ClearedBuffersAndNoDevices) {
  Open();
  PlatformInputKey(kDikTab, 1);
  PlatformInputKey(kDikTab, 0);
  PollInputDevices();
  ClearInputBuffers();  // the window was inactive: what was typed meanwhile is gone
  Snap();
  EXPECT_EQ(keyboard.pressed, 0u);
  ShutdownDirectInput();
  // Without the devices the records are left as they are and the poll does nothing.
  keyboard = InputState{7, 7, 7};
  PollInputDevices();
  Snap();
  EXPECT_EQ(keyboard.held, 7u);
  ClearInputBuffers();
  ShutdownDirectInput();  // a second shutdown is harmless
}

TEST_F(SnapshotTest, StartInputTimerNeedsTheDevices) {
  EXPECT_EQ(StartInputTimer(), 0);
  Open();
  InputBuffers.keys[0][5] = 0x80;
  ASSERT_EQ(StartInputTimer(), 1);
  EXPECT_EQ(InputBuffers.timerRunning, 1u);
  ShutdownDirectInput();
  EXPECT_EQ(InputBuffers.timerRunning, 0u);
}

// The SDL side, on SDL's dummy video driver: the window's event pump feeds the latches.
class SdlInputTest : public ::testing::Test {
 protected:
  InputState kb{}, pad{};
  MouseState mouse{};
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the dummy window never has the focus
    Settings = SettingsRecord{};
    Settings.EnableJoyPad = 1;
    ASSERT_TRUE(PlatformSetWindowDriver("sdl"));
    const char* why = nullptr;
    ASSERT_TRUE(PlatformWindowInit(&why)) << (why ? why : "");
    ASSERT_TRUE(PlatformCreateWindow("BRIAR CHORUS", 0, 0, 0));
    ASSERT_EQ(InitDirectInput(), 1);
  }
  void TearDown() override {
    ShutdownDirectInput();
    PlatformWindowQuit();
    PlatformSetWindowDriver("test");
    unsetenv("SDL_VIDEODRIVER");
  }
  // Runs the window's pump; returns how many screen toggles (the accelerator) it gave.
  static int Pump() {
    int toggles = 0;
    PlatformEvent ev;
    while (PlatformPollEvent(&ev)) toggles += ev.kind == PLATFORM_EVENT_TOGGLE_SCREEN;
    return toggles;
  }
  // Pushes a key event through SDL's queue and the window's pump.
  static int Key(SDL_Scancode sc, int down, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    return Pump();
  }
  void PollAndSnap() {
    PollInputDevices();
    TakeInputSnapshot(KeyMapTable, &kb, &mouse, &pad, 1);
  }
};

// Every key of the table from its SDL scancode, keypad Enter as Return, and Alt+Enter taken by the
// accelerator without a Return press.
TEST_F(SdlInputTest, KeysReachTheTableAndAltEnterIsNotAReturn) {
  struct {
    SDL_Scancode sdl;
    int bit;
  } keys[] = {
      {SDL_SCANCODE_UP, kKeyBitUp},       {SDL_SCANCODE_DOWN, kKeyBitDown},     {SDL_SCANCODE_LEFT, kKeyBitLeft},
      {SDL_SCANCODE_RIGHT, kKeyBitRight}, {SDL_SCANCODE_RETURN, kKeyBitReturn}, {SDL_SCANCODE_KP_ENTER, kKeyBitReturn},
      {SDL_SCANCODE_SPACE, kKeyBitSpace}, {SDL_SCANCODE_LCTRL, kKeyBitLeftCtrl}, {SDL_SCANCODE_RCTRL, kKeyBitRightCtrl},
      {SDL_SCANCODE_TAB, kKeyBitTab},     {SDL_SCANCODE_ESCAPE, kKeyBitEscape}, {SDL_SCANCODE_F1, kKeyBitF1},
      {SDL_SCANCODE_F2, kKeyBitF2},       {SDL_SCANCODE_F3, kKeyBitF3},         {SDL_SCANCODE_F4, kKeyBitF4},
      {SDL_SCANCODE_KP_0, kKeyBitPad0},   {SDL_SCANCODE_KP_1, kKeyBitPad1},     {SDL_SCANCODE_KP_2, kKeyBitPad2},
      {SDL_SCANCODE_KP_3, kKeyBitPad3},   {SDL_SCANCODE_KP_4, kKeyBitPad4},     {SDL_SCANCODE_KP_5, kKeyBitPad5},
      {SDL_SCANCODE_KP_6, kKeyBitPad6},   {SDL_SCANCODE_KP_7, kKeyBitPad7},     {SDL_SCANCODE_KP_8, kKeyBitPad8},
      {SDL_SCANCODE_KP_9, kKeyBitPad9},   {SDL_SCANCODE_1, kKeyBit1},           {SDL_SCANCODE_2, kKeyBit2},
      {SDL_SCANCODE_3, kKeyBit3},         {SDL_SCANCODE_4, kKeyBit4},           {SDL_SCANCODE_5, kKeyBit5},
      {SDL_SCANCODE_A, -1},               {SDL_SCANCODE_LSHIFT, -1},            {SDL_SCANCODE_F5, -1},
      {SDL_SCANCODE_6, -1},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(SDL_GetScancodeName(k.sdl));
    EXPECT_EQ(Key(k.sdl, 1, 0), 0);
    PollAndSnap();
    EXPECT_EQ(kb.held, k.bit < 0 ? 0u : 1u << k.bit);
    Key(k.sdl, 0, 0);
    PollAndSnap();
    EXPECT_EQ(kb.held, 0u);
  }
  for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
    EXPECT_EQ(Key(enter, 1, KMOD_LALT), 1);  // the accelerator
    PollAndSnap();
    EXPECT_EQ(kb.pressed, 0u);
    Key(enter, 0, KMOD_LALT);
  }
}

// Buttons, the wheel and motion through SDL's events; the motion a warp of the program causes is left out.
TEST_F(SdlInputTest, MouseEventsAndTheProgramsOwnWarp) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  SDL_PushEvent(&e);
  Pump();
  PollAndSnap();
  EXPECT_EQ(mouse.pressed, 2u);
  EXPECT_EQ(mouse.wheel, 120);
  // The program's own warp: the motion it causes is not the player's.
  PlatformWarpCursor(400, 300);
  Pump();
  PollAndSnap();
  EXPECT_EQ(mouse.dx, 0);
  EXPECT_EQ(mouse.dy, 0);
  PlatformInputNoteWarp(200, 100);
  for (int x : {200, 210}) {  // the warp's echo, then the player's motion
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = 100;
    e.motion.xrel = 150, e.motion.yrel = -40;
    SDL_PushEvent(&e);
  }
  Pump();
  PollAndSnap();
  EXPECT_EQ(mouse.dx, 150);
  EXPECT_EQ(mouse.dy, -40);
}

// A controller plugged in while the game runs is taken; one with fewer buttons and axes than the table gives
// what it has.
TEST_F(SdlInputTest, AControllerPluggedInWhileRunningWithFewerButtons) {
  EXPECT_EQ(PlatformPadAttached(), 0);
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 2;     // the left stick only
  desc.nbuttons = 2;  // A and B
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B);
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY);
  desc.name = "test pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr);
  Pump();
  ASSERT_EQ(PlatformPadAttached(), 1);
  SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);  // B: button 1
  SDL_JoystickSetVirtualAxis(stick, 1, -30000);          // the stick up
  Pump();
  PollAndSnap();
  EXPECT_EQ(pad.held, (1u << kPadBitUp) | (1u << (kPadBitButton0 + 1)));
  SDL_JoystickSetVirtualButton(stick, 1, SDL_RELEASED);
  SDL_JoystickSetVirtualAxis(stick, 1, 0);
  Pump();
  PollAndSnap();
  EXPECT_EQ(pad.held, 0u);
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  Pump();
  EXPECT_EQ(PlatformPadAttached(), 0);
  PollAndSnap();
  EXPECT_EQ(pad.held | pad.pressed | pad.released, 0u);
}

}  // namespace
