// The devices and per-frame services the frame drives, as they stand: the input devices, the display and the
// sound arrive with their own subsystems and fill these functions. Until then the devices succeed, the window
// shows a black frame, and the per-frame steps that have no subsystem do nothing.
#include "app/frame.h"
#include "app/game.h"
#include "app/settings.h"
#include "platform/window.h"
#include "script/interpreter.h"

// Lifetime: from the device's initialisation until its teardown.
static struct {
  int inputReady;
  int displayReady;
  int soundReady;
} s_devices;

static int InitInputDevice() {
  s_devices.inputReady = 1;
  return 1;
}
static int StartInputTimer() { return s_devices.inputReady; }
static void ShutdownInputDevice() { s_devices.inputReady = 0; }

static int InitDisplayDevice(int fullScreen, int depth, int restore) {
  (void)fullScreen, (void)depth, (void)restore;
  s_devices.displayReady = 1;
  return 1;
}
static void ReleaseDisplayDevice() { s_devices.displayReady = 0; }

// The hook where the display presents the back buffer; for now the window shows black.
static int PresentFrame() {
  if (!s_devices.displayReady) return 1;  // nothing to present before the display exists
  PlatformPresentBlack();
  return 1;
}
static void RestoreLostSurfaces() {}

static int InitSoundDevice() {
  s_devices.soundReady = 1;
  return 1;
}
static void ShutdownSoundDevice() { s_devices.soundReady = 0; }
static void ReleaseMovie() {}

static void TakeInputSnapshot() {}
static void ClearInputBuffers() {}
static void UpdatePointer(uint32_t) {}
static void UpdateTimers(uint32_t) {}
static void UpdateFrame(uint32_t, int, uint32_t) {}
static void DrawCursor() {}
static void AutosaveIfRequested() {}
static void ShiftAnimationClocks(uint32_t) {}
static void StopSkipMode() {}

FrameServiceTable DefaultFrameServices() {
  FrameServiceTable t;
  t.LoadSettings = LoadSettings;
  t.SaveSettings = SaveSettings;
  t.InitInputDevice = InitInputDevice;
  t.StartInputTimer = StartInputTimer;
  t.ShutdownInputDevice = ShutdownInputDevice;
  t.InitDisplayDevice = InitDisplayDevice;
  t.ReleaseDisplayDevice = ReleaseDisplayDevice;
  t.PresentFrame = PresentFrame;
  t.RestoreLostSurfaces = RestoreLostSurfaces;
  t.InitSoundDevice = InitSoundDevice;
  t.ShutdownSoundDevice = ShutdownSoundDevice;
  t.ReleaseMovie = ReleaseMovie;
  t.InitGame = InitGame;
  t.ReleaseGame = ReleaseGame;
  t.TakeInputSnapshot = TakeInputSnapshot;
  t.ClearInputBuffers = ClearInputBuffers;
  t.UpdatePointer = UpdatePointer;
  t.UpdateTimers = UpdateTimers;
  t.RunScript = RunScript;
  t.UpdateFrame = UpdateFrame;
  t.DrawCursor = DrawCursor;
  t.AutosaveIfRequested = AutosaveIfRequested;
  t.ShiftAnimationClocks = ShiftAnimationClocks;
  t.StopSkipMode = StopSkipMode;
  return t;
}
