// Start-up, the main loop and shut-down.
#include <cstdio>
#include <cstring>

#include "app/closerequest.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/resources.h"
#include "app/settings.h"
#include "platform/clock.h"
#include "platform/glyphs.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/window.h"

uint32_t TextureSurfaces;
uint32_t AppActive = 1;
uint32_t RedrawRequest;
uint32_t QuitFlag;
uint32_t MouseInClient;
uint32_t FullScreenActive;
uint32_t WindowModeAllowed;
uint32_t DisplaySwitching;
uint32_t ImeState;
uint32_t GlyphTextMode = 1;
int32_t CursorX, CursorY;
uint32_t PauseOpen;
uint32_t PauseStart;
FrameTimingRecord FrameTiming;
FrameServiceTable FrameCalls = DefaultFrameServices();

void ResetFrameState() {
  TextureSurfaces = 0;
  AppActive = 1;
  RedrawRequest = QuitFlag = MouseInClient = FullScreenActive = WindowModeAllowed = DisplaySwitching = 0;
  ImeState = 0;
  GlyphTextMode = 1;
  CursorX = CursorY = 0;
  PauseOpen = PauseStart = 0;
  FrameTiming = FrameTimingRecord{};
  KeyboardInput = InputState{};
  PadInput = InputState{};
  MouseInput = MouseState{};
  ResetPointerState();
  TakeCloseMessage();
  TakeQuitMessage(nullptr);
}

// A start-up failure box: the error icon, the window title as caption, resource text `id`.
static void StartupBox(int id) { ShowMessageBox(BOX_ICON_ERROR, kWindowTitle, "%s", GetResourceString(id)); }

// The system check. There is no graphics runtime version to probe and no shell feature to miss here: the
// check passes, and glyph text stays on.
// Nothing to probe on this platform; the plain text path may be asked for (BRIARCHORUS_PLAIN_TEXT).
int CheckSystemRequirements() {
  if (PlatformPlainTextForced()) GlyphTextMode = 0;
  return 1;
}

int InitDevices() {
  int r = FrameCalls.InitInputDevice();
  if (r == 0) return 3;
  MouseInClient = r > 0 ? 1 : 0;
  int w, h, depth;
  PlatformDesktopMode(&w, &h, &depth);
  if (depth < 16) depth = 16;
  // Full screen needs no wait after the switch: the desktop mode never changes.
  if (!FrameCalls.InitDisplayDevice(FullScreenActive, depth, 0)) return 1;
  if (!FrameCalls.InitSoundDevice()) return 2;
  return 0;
}

void ShutdownDevices() {
  FrameCalls.ReleaseMovie();
  FrameCalls.ShutdownInputDevice();
  FrameCalls.ReleaseDisplayDevice();
  FrameCalls.ShutdownSoundDevice();
}

// Ends a start-up that has a window: devices torn down, box `id` shown, input method on, window gone.
static int FailWithWindow(int id) {
  ShutdownDevices();
  StartupBox(id);
  EnableImeForWindow();
  PlatformDestroyWindow();
  PlatformWindowQuit();
  PlatformReleaseSingleInstance();
  return 1;
}

int AppMain(int argc, char** argv) {
  const char* cmd = argc > 1 ? argv[1] : "";
  if (cmd[0] == '/' && (cmd[1] == 'n' || cmd[1] == 'N')) TextureSurfaces = 1;
  PlatformCatchCloseSignals();
  // Boxes reach the screen whenever a display can show them, also those before the window exists (a
  // player without a settings file must see why nothing opens); the headless window driver keeps them on
  // standard error.
  PlatformSetMessageBoxWindowed(PlatformWindowIsReal());

  // A second start raises the first program's window and ends, without reading the settings.
  if (PlatformClaimSingleInstance("briarchorus") == 0) return 0;

  if (!CheckSystemRequirements()) {
    PlatformReleaseSingleInstance();
    return 1;
  }
  if (!FrameCalls.LoadSettings("Nolt", "BRIARCHORUS")) {
    StartupBox(RES_SETTINGS_MISSING);  // no window yet: no owner
    PlatformReleaseSingleInstance();
    return 1;
  }
  if (!RegisterWindowClass()) {
    PlatformReleaseSingleInstance();
    return 1;
  }
  if (!CreateMainWindow()) {
    fprintf(stderr, "briarchorus: the window could not be created\n");
    PlatformWindowQuit();
    PlatformReleaseSingleInstance();
    return 1;
  }
  PlatformShowWindow();
  DisableImeForWindow();

  int n = InitDevices();
  if (n != 0) return FailWithWindow(n + 6);
  if (!FrameCalls.InitGame()) return FailWithWindow(RES_APP_INIT_FAILED);

  MouseInput = MouseState{};
  if (!Settings.SystemDraw) HideSystemCursor();
  // Without its timer the program would take no input at all: that is an input failure.
  if (!FrameCalls.StartInputTimer()) {
    FrameCalls.ReleaseGame();
    return FailWithWindow(RES_INPUT_FAILED);
  }
  FrameTiming.last = PlatformTimeMs();
  int code = RunMainLoop();
  ShutdownDevices();
  PlatformWindowQuit();
  PlatformReleaseSingleInstance();
  return code;
}

// Every key or button still held is reported released once; nothing after that.
static void ReleaseHeldInput(InputState* s) {
  s->released = s->held;
  s->held = 0;
  s->pressed = 0;
}

void RunFramePass() {
  if (QuitFlag) return;
  FrameTiming.frameStart = PlatformTimeMs();
  uint32_t now = FrameTiming.frameStart;
  uint32_t dt = now - FrameTiming.last;
  if (AppActive) {
    FrameCalls.TakeInputSnapshot();
  } else {
    ReleaseHeldInput(&KeyboardInput);
    ReleaseHeldInput(&PadInput);
    FrameCalls.ClearInputBuffers();
  }
  if (AppActive || RedrawRequest) {
    FrameCalls.UpdatePointer(now);
    FrameCalls.UpdateTimers(now);
    FrameCalls.RunScript((int)MouseInUse, now);
    FrameCalls.UpdateFrame(dt, (int)MouseInUse, now);  // MouseInUse read again after the script
    FrameCalls.DrawCursor();
    RedrawRequest = 0;
  }
  if (AppActive || !FullScreenActive) FrameCalls.PresentFrame();
  FrameCalls.AutosaveIfRequested();
}

int PumpMessages(int* exitCode) {
  PlatformEvent ev;
  while (PlatformPollEvent(&ev)) WindowProc(ev);
  // A close requested by the player, a signal or the engine is carried out here, between passes, once.
  if (TakeCloseMessage()) CloseMainWindow();
  return TakeQuitMessage(exitCode) ? 0 : 1;
}

int RunMainLoop() {
  int code = 0;
  for (;;) {
    if (!QuitFlag) RunFramePass();
    if (!PumpMessages(&code)) break;
    uint32_t elapsed = PlatformTimeMs() - FrameTiming.frameStart;
    int quit = 0;
    while (elapsed < 16) {
      PlatformSleepMs(16 - elapsed);
      if (!PumpMessages(&code)) {
        quit = 1;
        break;
      }
      elapsed = PlatformTimeMs() - FrameTiming.frameStart;
    }
    if (quit) break;
    FrameTiming.last = FrameTiming.frameStart;
  }
  return code;
}
