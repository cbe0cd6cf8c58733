// The devices and per-frame services the frame drives, as they stand: the input devices and the display
// arrive with their own subsystems and fill these functions. Until then those devices succeed, the window
// shows a black frame, and the per-frame steps that have no subsystem do nothing.
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/game.h"
#include "app/settings.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "sound/sound.h"

// Lifetime: from the device's initialisation until its teardown.
static struct {
  int inputReady;
  int displayReady;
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

// The sound manager and its device. A manager that could not even be allocated is a failed device too: the
// program never runs with a missing manager.
static int StartSound() {
  Sound = CreateSoundManager(Settings.DeactiveSnd);
  return Sound && Sound->error == 0;
}
static void StopSound() {
  DeleteSoundManager(Sound);  // every channel's thread stopped and waited for, then the output closed
  Sound = nullptr;
}
static void ReleaseMovie() {}

static void TakeInputSnapshot() {}
static void ClearInputBuffers() {}
static void UpdatePointer(uint32_t) {}
static void DrawCursor() {}
static void AutosaveIfRequested() {}
static void StopSkipMode() { MessageState.skip = 0; }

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
  t.InitSoundDevice = StartSound;
  t.ShutdownSoundDevice = StopSound;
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
