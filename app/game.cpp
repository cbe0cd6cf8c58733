// Game initialisation and release, with the steps whose subsystems exist.
#include "app/game.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/fonts.h"
#include "app/interface.h"
#include "app/pointer.h"
#include "app/settings.h"
#include "display/slots.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "script/interpreter.h"
#include "script/records.h"
#include "script/savegame.h"
#include "script/script.h"
#include "script/systemsave.h"
#include "screens/backlog.h"
#include "screens/backlogscreen.h"
#include "screens/choice.h"
#include "screens/config.h"
#include "screens/dispatch.h"
#include "screens/mail.h"
#include "screens/msgtext.h"
#include "screens/msgwindow.h"
#include "screens/novelpage.h"
#include "screens/popupmenu.h"
#include "screens/regionmap.h"
#include "screens/saveload.h"
#include "screens/txtcolor.h"
#include "screens/yesno.h"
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
// them, or by LoadInterfacePictures (app/interface.h).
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
  ResetFullScreenText();  // the page mode off, the page empty
  BacklogClear();
  ChoiceSlide = ChoiceSlideRecord{};
  ResetInputDispatch();
  ResetStage();        // layers, masks, the transition; shown scene 7, new scene 8
  ResetWeather();
  ResetOverlayImage();
  FreeYesNoDialog();
  memset(&YesNoDialog, 0, sizeof YesNoDialog);
  FreeSaveLoadScreen();
  SaveLoadScreen = SaveLoadScreenRecord{};
  ResetSaveState();    // no automatic save asked for, no save lock, no thumbnail
  ClearRegionMap();
  ResetMailState();
  ReadSystemSave();    // a missing save00 is a first run
}

// Frees what the picture steps of InitGame took: masks, hit maps and text layers (the surfaces go with the
// display). Each free is safe for a step that did not run.
static void FreeGamePictures() {
  ReleaseMailScreens();
  FreeWeatherSheets();
  FreeInterfacePictures();
  FreeChoiceWindowArt();
  FreePopupMenuPictures();
  FreeBacklog();
  ReleaseMsgWindow();
  FreeCursorPictures();
}

int InitGame() {
  if (s_gameReady) return 1;
  // The save folder; one that exists already, or cannot be made, is no failure here.
  PlatformMakeDir(PlatformJoinPath(Settings.InstallDir, "savedata").c_str());
  if (!CreateFixedSurfaces()) return 0;
  // The interface pictures and masks, each with the screen that draws them; a missing one stops the start.
  if (!LoadCursorPictures() || !InitMsgWindow() || !LoadPopupMenuPictures() || !LoadChoiceWindowArt() ||
      !LoadInterfacePictures() || !InitMailScreens() || !LoadWeatherSheets()) {
    FreeGamePictures();
    return 0;
  }
  ResetGameState();
  // Each start draws another sequence: the calendar second and the millisecond tick. Tests that need a fixed
  // sequence seed after this.
  SeedGameRandom((uint64_t)time(nullptr) << 32 | PlatformTimeMs());
  // The window base is built at the first message, also when it comes before any scene was composed.
  MessageState.textRedraw = 1;
  LoadTxtColorDef("RIO.ARC");  // a missing or bad list leaves every message in its own colour
  ReleaseScript();             // the script position starts cleared
  if (!LoadScript("RIO.ARC", "START")) {
    FreeGamePictures();
    return 0;
  }
  InstallInputDispatch();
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
  ResetSaveState();  // the save thumbnail
  ReleaseEffectManager();
  FreeYesNoDialog();
  ClearRegionMap();
  if (ConfigScreenOpen()) CloseConfigScreen();
  FreeSaveLoadScreen();
  FreeGamePictures();  // the interface pictures' masks, the window's text layer and face icon
  ResetStage();        // the layers' masks
  ResetWeather();      // the stencil
  ResetOverlayImage();
  ReleaseScript();  // last: the script buffer
}
