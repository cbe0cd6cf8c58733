#include "platform/input.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window.h"

// SDL scancodes of the keys the game's table names, with their scan codes. Keypad Enter keeps its own code;
// the game reads it as Return too.
static const struct {
  SDL_Scancode sdl;
  uint8_t scanCode;
} kKeyMap[] = {
    {SDL_SCANCODE_UP, kDikUp},         {SDL_SCANCODE_DOWN, kDikDown},       {SDL_SCANCODE_LEFT, kDikLeft},
    {SDL_SCANCODE_RIGHT, kDikRight},   {SDL_SCANCODE_RETURN, kDikReturn},   {SDL_SCANCODE_KP_ENTER, kDikPadEnter},
    {SDL_SCANCODE_SPACE, kDikSpace},   {SDL_SCANCODE_LCTRL, kDikLeftCtrl},  {SDL_SCANCODE_RCTRL, kDikRightCtrl},
    {SDL_SCANCODE_TAB, kDikTab},       {SDL_SCANCODE_ESCAPE, kDikEscape},   {SDL_SCANCODE_F1, kDikF1},
    {SDL_SCANCODE_F2, kDikF2},         {SDL_SCANCODE_F3, kDikF3},           {SDL_SCANCODE_F4, kDikF4},
    {SDL_SCANCODE_KP_0, kDikPad0},     {SDL_SCANCODE_KP_1, kDikPad1},       {SDL_SCANCODE_KP_2, kDikPad2},
    {SDL_SCANCODE_KP_3, kDikPad3},     {SDL_SCANCODE_KP_4, kDikPad4},       {SDL_SCANCODE_KP_5, kDikPad5},
    {SDL_SCANCODE_KP_6, kDikPad6},     {SDL_SCANCODE_KP_7, kDikPad7},       {SDL_SCANCODE_KP_8, kDikPad8},
    {SDL_SCANCODE_KP_9, kDikPad9},     {SDL_SCANCODE_1, kDik1},             {SDL_SCANCODE_2, kDik2},
    {SDL_SCANCODE_3, kDik3},           {SDL_SCANCODE_4, kDik4},             {SDL_SCANCODE_5, kDik5},
};

// Controller buttons 0 to 9 in SDL's names; the d-pad gives directions instead.
static const SDL_GameControllerButton kPadButtonMap[kPlatformPadButtons] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

enum { kDeadZone = 3277 };  // 10 % of SDL's 32767

// The latched devices. Lifetime: PlatformInputOpen to PlatformInputClose. `lock` guards every field: the
// main thread latches, the reader (the input timer's thread) reads and restarts the latches.
static struct {
  std::mutex lock;
  int open;
  int controllerSubsystem;  // SDL's game controller subsystem was started here
  SDL_GameController* controller;
  int testPad, testSwap;
  // Keys and buttons: down now, and went down since the previous read.
  uint8_t keyDown[kPlatformKeyCount], keySeen[kPlatformKeyCount];
  uint8_t mouseDown[kPlatformMouseButtons], mouseSeen[kPlatformMouseButtons];
  int32_t dx, dy, dz;
  int32_t stickX, stickY;  // already in -1000 .. 1000
  int32_t stickSeenX, stickSeenY;  // the farthest deflection moved to since the previous read, per axis
  uint8_t dirDown[4], dirSeen[4];
  uint8_t padDown[kPlatformPadButtons], padSeen[kPlatformPadButtons];
  // A warp the program made: its motion event is left out.
  int warpPending;
  int32_t warpX, warpY;
  uint32_t warpTime;
} s_in;

static void ClearLatches() {
  memset(s_in.keyDown, 0, sizeof s_in.keyDown);
  memset(s_in.keySeen, 0, sizeof s_in.keySeen);
  memset(s_in.mouseDown, 0, sizeof s_in.mouseDown);
  memset(s_in.mouseSeen, 0, sizeof s_in.mouseSeen);
  s_in.dx = s_in.dy = s_in.dz = 0;
  s_in.stickX = s_in.stickY = s_in.stickSeenX = s_in.stickSeenY = 0;
  memset(s_in.dirDown, 0, sizeof s_in.dirDown);
  memset(s_in.dirSeen, 0, sizeof s_in.dirSeen);
  memset(s_in.padDown, 0, sizeof s_in.padDown);
  memset(s_in.padSeen, 0, sizeof s_in.padSeen);
  s_in.warpPending = 0;
}

// Opens the first game controller SDL knows, when none is open.
static void OpenFirstController() {
  if (!s_in.controllerSubsystem || s_in.controller) return;
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (!SDL_IsGameController(i)) continue;
    s_in.controller = SDL_GameControllerOpen(i);
    if (s_in.controller) return;
  }
}

static void CloseController() {
  if (s_in.controller) SDL_GameControllerClose(s_in.controller);
  s_in.controller = nullptr;
  s_in.stickX = s_in.stickY = s_in.stickSeenX = s_in.stickSeenY = 0;
  memset(s_in.dirDown, 0, sizeof s_in.dirDown);
  memset(s_in.padDown, 0, sizeof s_in.padDown);
}

int PlatformInputOpen() {
  std::lock_guard<std::mutex> hold(s_in.lock);
  if (s_in.open) return 1;
  ClearLatches();
  // Without a controller subsystem the game runs without a pad; that is no failure. The test window driver
  // has no event pump, so the subsystem would only report devices nobody reads.
  if (strcmp(PlatformWindowDriverName(), "test") != 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    s_in.controllerSubsystem = 1;
    OpenFirstController();
  }
  s_in.open = 1;
  return 1;
}

void PlatformInputClose() {
  std::lock_guard<std::mutex> hold(s_in.lock);
  CloseController();
  if (s_in.controllerSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s_in.controllerSubsystem = 0;
  ClearLatches();
  s_in.open = 0;
}

int PlatformMouseButtonsSwapped() { return s_in.testSwap; }

int PlatformReadKeyboard(uint8_t keys[kPlatformKeyCount]) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  if (!s_in.open) {
    memset(keys, 0, kPlatformKeyCount);
    return 0;
  }
  for (int i = 0; i < kPlatformKeyCount; i++) keys[i] = (uint8_t)(s_in.keyDown[i] | s_in.keySeen[i]);
  memset(s_in.keySeen, 0, sizeof s_in.keySeen);
  return 1;
}

int PlatformReadMouse(PlatformMouseReading* out) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  memset(out, 0, sizeof *out);
  if (!s_in.open) return 0;
  out->dx = s_in.dx, out->dy = s_in.dy, out->dz = s_in.dz;
  s_in.dx = s_in.dy = s_in.dz = 0;
  for (int i = 0; i < kPlatformMouseButtons; i++) out->buttons[i] = (uint8_t)(s_in.mouseDown[i] | s_in.mouseSeen[i]);
  memset(s_in.mouseSeen, 0, sizeof s_in.mouseSeen);
  return 1;
}

// Of two axis values, the one farther from the centre (the first on a tie).
static int32_t Farther(int32_t a, int32_t b) { return (b < 0 ? -b : b) > (a < 0 ? -a : a) ? b : a; }

// One axis as read: a d-pad direction held or seen wins; else the stick's farthest deflection since the
// previous read or where it stands now (a flick shorter than a read still shows).
static int32_t PadAxis(int negative, int positive, int32_t seen) {
  if (s_in.dirDown[negative] | s_in.dirSeen[negative]) return -kPlatformPadRange;
  if (s_in.dirDown[positive] | s_in.dirSeen[positive]) return kPlatformPadRange;
  return seen;
}

int PlatformReadPad(PlatformPadReading* out) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  memset(out, 0, sizeof *out);
  if (!s_in.open || !(s_in.controller || s_in.testPad)) return 0;
  out->x = PadAxis(2, 3, Farther(s_in.stickX, s_in.stickSeenX));
  out->y = PadAxis(0, 1, Farther(s_in.stickY, s_in.stickSeenY));
  for (int i = 0; i < kPlatformPadButtons; i++) out->buttons[i] = (uint8_t)(s_in.padDown[i] | s_in.padSeen[i]);
  memset(s_in.padSeen, 0, sizeof s_in.padSeen);
  memset(s_in.dirSeen, 0, sizeof s_in.dirSeen);
  s_in.stickSeenX = s_in.stickSeenY = 0;
  return 1;
}

int PlatformPadAttached() {
  std::lock_guard<std::mutex> hold(s_in.lock);
  return s_in.open && (s_in.controller != nullptr || s_in.testPad);
}

int PlatformScanCodeOfSdl(int sdlScancode) {
  for (const auto& k : kKeyMap)
    if ((int)k.sdl == sdlScancode) return k.scanCode;
  return 0;
}

void PlatformInputKey(int scanCode, int down) {
  if (scanCode <= 0 || scanCode >= kPlatformKeyCount) return;
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.keyDown[scanCode] = down ? 0x80 : 0;
  if (down) s_in.keySeen[scanCode] = 0x80;
}

void PlatformInputMouseMotion(int32_t dx, int32_t dy) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  // Sums saturate rather than wrap, however long nobody reads.
  int64_t x = (int64_t)s_in.dx + dx, y = (int64_t)s_in.dy + dy;
  s_in.dx = (int32_t)(x > INT32_MAX ? INT32_MAX : x < INT32_MIN ? INT32_MIN : x);
  s_in.dy = (int32_t)(y > INT32_MAX ? INT32_MAX : y < INT32_MIN ? INT32_MIN : y);
}

void PlatformInputMouseButton(int button, int down) {
  if (button < 0 || button >= kPlatformMouseButtons) return;
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.mouseDown[button] = down ? 0x80 : 0;
  if (down) s_in.mouseSeen[button] = 0x80;
}

void PlatformInputWheel(int32_t notches) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  int64_t z = (int64_t)s_in.dz + (int64_t)notches * kPlatformWheelPerNotch;
  s_in.dz = (int32_t)(z > INT32_MAX ? INT32_MAX : z < INT32_MIN ? INT32_MIN : z);
}

// SDL's axis units to -1000 .. 1000 outside the dead zone; 0 inside it.
static int32_t ScaleAxis(int32_t v) {
  if (v > 32767) v = 32767;
  if (v < -32767) v = -32767;  // -32768 is as far as 32767
  int32_t a = v < 0 ? -v : v;
  if (a <= kDeadZone) return 0;
  int32_t s = (int32_t)((int64_t)(a - kDeadZone) * kPlatformPadRange / (32767 - kDeadZone));
  if (s < 1) s = 1;
  return v < 0 ? -s : s;
}

void PlatformInputPadAxis(int axis, int32_t value) {
  if (axis != 0 && axis != 1) return;
  std::lock_guard<std::mutex> hold(s_in.lock);
  int32_t v = ScaleAxis(value);
  int32_t& now = axis == 0 ? s_in.stickX : s_in.stickY;
  int32_t& seen = axis == 0 ? s_in.stickSeenX : s_in.stickSeenY;
  now = v;
  seen = Farther(v, seen);
}

void PlatformInputPadDirection(int direction, int down) {
  if (direction < 0 || direction > 3) return;
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.dirDown[direction] = down ? 1 : 0;
  if (down) s_in.dirSeen[direction] = 1;
}

void PlatformInputPadButton(int button, int down) {
  if (button < 0 || button >= kPlatformPadButtons) return;
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.padDown[button] = down ? 0x80 : 0;
  if (down) s_in.padSeen[button] = 0x80;
}

void PlatformInputReleaseAll() {
  std::lock_guard<std::mutex> hold(s_in.lock);
  memset(s_in.keyDown, 0, sizeof s_in.keyDown);
  memset(s_in.mouseDown, 0, sizeof s_in.mouseDown);
  memset(s_in.dirDown, 0, sizeof s_in.dirDown);
  memset(s_in.padDown, 0, sizeof s_in.padDown);
  s_in.stickX = s_in.stickY = 0;
}

void PlatformInputNoteWarp(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.warpPending = 1;
  s_in.warpX = x;
  s_in.warpY = y;
  s_in.warpTime = SDL_GetTicks();
}

// 1 when a motion event to (x, y) is the echo of the program's own warp (within a pixel of rounding, and
// soon after it); the warp is then spent.
static int IsWarpEcho(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  if (!s_in.warpPending) return 0;
  if ((uint32_t)(SDL_GetTicks() - s_in.warpTime) > 250) {
    s_in.warpPending = 0;
    return 0;
  }
  if (abs(x - s_in.warpX) > 1 || abs(y - s_in.warpY) > 1) return 0;
  s_in.warpPending = 0;
  return 1;
}

static int MouseButtonOfSdl(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

static void PadButtonOfSdl(uint8_t b, int down) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: PlatformInputPadDirection(0, down); return;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: PlatformInputPadDirection(1, down); return;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: PlatformInputPadDirection(2, down); return;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: PlatformInputPadDirection(3, down); return;
    default: break;
  }
  for (int i = 0; i < kPlatformPadButtons; i++)
    if (kPadButtonMap[i] == (SDL_GameControllerButton)b) PlatformInputPadButton(i, down);
}

// 1 when the event comes from the controller that is open.
static int FromOurController(SDL_JoystickID id) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  return s_in.controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_in.controller)) == id;
}

int PlatformInputTakeSdlEvent(const SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e->type == SDL_KEYDOWN && e->key.repeat) return 1;
      PlatformInputKey(PlatformScanCodeOfSdl(e->key.keysym.scancode), e->type == SDL_KEYDOWN);
      return 1;
    case SDL_MOUSEMOTION:
      if (e->motion.which == SDL_TOUCH_MOUSEID) return 1;
      if (!IsWarpEcho(e->motion.x, e->motion.y)) PlatformInputMouseMotion(e->motion.xrel, e->motion.yrel);
      return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PlatformInputMouseButton(MouseButtonOfSdl(e->button.button), e->type == SDL_MOUSEBUTTONDOWN);
      return 1;
    case SDL_MOUSEWHEEL: {
      int32_t y = e->wheel.y;
      if (e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      PlatformInputWheel(y);
      return 1;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (!FromOurController(e->caxis.which)) return 1;
      if (e->caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) PlatformInputPadAxis(0, e->caxis.value);
      if (e->caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) PlatformInputPadAxis(1, e->caxis.value);
      return 1;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (FromOurController(e->cbutton.which)) PadButtonOfSdl(e->cbutton.button, e->type == SDL_CONTROLLERBUTTONDOWN);
      return 1;
    case SDL_CONTROLLERDEVICEADDED: {
      std::lock_guard<std::mutex> hold(s_in.lock);
      OpenFirstController();  // a controller plugged in while the game runs is taken when none is open
      return 1;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      if (!FromOurController(e->cdevice.which)) return 1;
      std::lock_guard<std::mutex> hold(s_in.lock);
      CloseController();
      OpenFirstController();  // another one still attached takes its place
      return 1;
    }
    default:
      return 0;
  }
}

void PlatformInputTestAttachPad(int attached) {
  std::lock_guard<std::mutex> hold(s_in.lock);
  s_in.testPad = attached;
  if (!attached) {
    s_in.stickX = s_in.stickY = s_in.stickSeenX = s_in.stickSeenY = 0;
    memset(s_in.dirDown, 0, sizeof s_in.dirDown);
    memset(s_in.padDown, 0, sizeof s_in.padDown);
  }
}

void PlatformInputTestSwapButtons(int swapped) { s_in.testSwap = swapped; }
