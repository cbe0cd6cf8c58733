// Game initialisation and release, with the steps whose subsystems exist.
#include "app/game.h"

#include <cstdio>
#include <ctime>

#include "app/fonts.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "display/slots.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/script.h"
#include "script/systemsave.h"
#include "screens/config.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/regionmap.h"
#include "screens/txtcolor.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/stage.h"
#include "stage/weather.h"

// The surfaces that live for the whole run, in the order they are made: the frame being composed, the
// message window's three, the two scenes, the face icon's two, the choice window's two, the background
// before and after zooming, and the full-screen text page's two. They go with the display at shut-down.
static const struct {
  SlotId slot;
  int32_t width, height;
} kFixedSurfaces[] = {
    {0, 800, 600},    {1, 800, 140},    {2, 800, 140},    {3, 800, 140},    {7, 800, 600},
    {8, 800, 600},    {1012, 100, 100}, {1013, 100, 100}, {1008, 388, 240}, {1009, 388, 240},
    {918, 800, 600},  {922, 800, 600},  {4, 800, 600},    {5, 800, 600},
};

// The fixed surfaces. The interface pictures and masks of "CHIP.ARC" are loaded with the screens that draw
// them (the message window's now; the cursor, weather, choice rows, popup menu and mail screens with theirs).
static int CreateFixedSurfaces() {
  for (const auto& f : kFixedSurfaces)
    if (!CreateSlotSurface(f.slot, f.width, f.height)) return 0;
  return 1;
}

static int s_gameReady;  // from a successful InitGame until ReleaseGame

int GameReady() { return s_gameReady; }

// The game records put into their starting state; the system save then loads the global variables and the
// read-text flags over the zeros.
static void ResetGameState() {
  ClearScriptState();  // variables, read-text flags and the script's records
  FreeFaceIcon();
  MsgRecomposeRequest = 0;
  ResetMessageReveal();
  ResetStage();        // layers, masks, the transition; shown scene 7, new scene 8
  ResetWeather();
  ResetOverlayImage();
  ClearRegionMap();
  ResetMailState();
  ReadSystemSave();    // a missing save00 is a first run
}

int InitGame() {
  if (s_gameReady) return 1;
  // The save folder; one that exists already, or cannot be made, is no failure here.
  PlatformMakeDir(PlatformJoinPath(Settings.InstallDir, "savedata").c_str());
  if (!CreateFixedSurfaces()) return 0;
  if (!LoadCursorPictures()) return 0;  // the drawn cursor's sheet and mask
  if (!InitMsgWindow()) {                // the window's pictures and masks, its text layer
    FreeCursorPictures();
    return 0;
  }
  if (!InitMailScreens()) {  // the mail panel's pictures, its alpha and hit map
    ReleaseMsgWindow();
    FreeCursorPictures();
    return 0;
  }
  // The weather's sheets. A game without them plays without weather.
  if (!LoadWeatherSheets()) fprintf(stderr, "CHIP.ARC: snow.wip, rain.wip or their masks missing: no weather\n");
  ResetGameState();
  // Each start draws another sequence: the calendar second and the millisecond tick. Tests that need a fixed
  // sequence seed after this.
  SeedGameRandom((uint64_t)time(nullptr) << 32 | PlatformTimeMs());
  // The window base is built at the first message, also when it comes before any scene was composed.
  MessageState.textRedraw = 1;
  LoadTxtColorDef("RIO.ARC");  // a missing or bad list leaves every message in its own colour
  ReleaseScript();             // the script position starts cleared
  if (!LoadScript("RIO.ARC", "START")) {
    ReleaseMailScreens();
    FreeWeatherSheets();
    ReleaseMsgWindow();
    FreeCursorPictures();
    return 0;
  }
  CreateEffectManager();  // without memory for it the game plays without effect animations
  BuildFontList();
  s_gameReady = 1;
  return 1;
}

void ReleaseGame() {
  if (!s_gameReady) return;  // never write the system save for a game that did not start
  s_gameReady = 0;
  WriteSystemSave();
  FreeFontList();
  ReleaseEffectManager();
  FreeCursorPictures();
  ReleaseMailScreens();
  ClearRegionMap();
  if (ConfigScreenOpen()) CloseConfigScreen();
  ReleaseMsgWindow();  // the face icon, the window's masks and text layer
  ResetStage();        // the layers' masks
  ResetWeather();      // the stencil
  FreeWeatherSheets();
  ResetOverlayImage();
  ReleaseScript();  // last: the script buffer
}
