// The devices and per-frame services the frame drives, in the table the frame calls them through.
#include "app/frame.h"
#include "app/framedraw.h"
#include "app/game.h"
#include "app/input.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "display/display.h"
#include "platform/window.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/savegame.h"
#include "sound/movie.h"
#include "sound/sound.h"

// The display in the mode the frame asks for: full screen at 800 x 600 with the given depth, or windowed
// at the window's client size. A first initialisation clears the slot records; a restoring one reloads them.
static int InitDisplayDevice(int fullScreen, int depth, int restore) {
  if (fullScreen)
    return InitDisplayFullscreen(PlatformNativeWindow(), FRAME_WIDTH, FRAME_HEIGHT, (uint32_t)depth, 1, restore);
  return InitDisplayWindowed(PlatformNativeWindow(), restore);
}
static void ReleaseDisplayDevice() { ReleaseDisplay(); }

// Before the display exists there is nothing to present, which is no failure.
static int PresentDisplayFrame() {
  if (!DisplayState.ready) return 1;
  return PresentFrame(PlatformNativeWindow());
}
static void RestoreDisplaySurfaces() { RestoreLostSurfaces(); }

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

static void TakeFrameInputSnapshot() {
  TakeInputSnapshot(KeyMapTable, &KeyboardInput, &MouseInput, &PadInput, MouseInClient);
}
static void UpdateFramePointer(uint32_t now) { UpdatePointer(&KeyboardInput, &MouseInput, &PadInput, now); }
static void StopSkipMode() { MessageState.skip = 0; }

FrameServiceTable DefaultFrameServices() {
  FrameServiceTable t;
  t.LoadSettings = LoadSettings;
  t.SaveSettings = SaveSettings;
  t.InitInputDevice = InitDirectInput;
  t.StartInputTimer = StartInputTimer;
  t.ShutdownInputDevice = ShutdownDirectInput;
  t.InitDisplayDevice = InitDisplayDevice;
  t.ReleaseDisplayDevice = ReleaseDisplayDevice;
  t.PresentFrame = PresentDisplayFrame;
  t.RestoreLostSurfaces = RestoreDisplaySurfaces;
  t.InitSoundDevice = StartSound;
  t.ShutdownSoundDevice = StopSound;
  t.ReleaseMovie = ReleaseMovie;
  t.InitGame = InitGame;
  t.ReleaseGame = ReleaseGame;
  t.TakeInputSnapshot = TakeFrameInputSnapshot;
  t.ClearInputBuffers = ClearInputBuffers;
  t.UpdatePointer = UpdateFramePointer;
  t.UpdateTimers = UpdateTimers;
  t.RunScript = RunScript;
  t.UpdateFrame = UpdateFrame;
  t.DrawCursor = DrawCursor;
  t.AutosaveIfRequested = AutosaveIfRequested;
  t.ShiftAnimationClocks = ShiftAnimationClocks;
  t.StopSkipMode = StopSkipMode;
  return t;
}
