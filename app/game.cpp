// Game initialisation and release, with the steps whose subsystems exist.
#include "app/game.h"

#include "app/fonts.h"
#include "app/settings.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "script/systemsave.h"
#include "stage/stage.h"

static int s_gameReady;  // from a successful InitGame until ReleaseGame

int GameReady() { return s_gameReady; }

// The game records put into their starting state; the system save then loads the global variables and the
// read-text flags over the zeros.
static void ResetGameState() {
  ClearScriptState();  // variables, read-text flags and the script's records
  ResetStage();        // layers, masks, the transition; shown scene 7, new scene 8
  ReadSystemSave();    // a missing save00 is a first run
}

int InitGame() {
  if (s_gameReady) return 1;
  // The save folder; one that exists already, or cannot be made, is no failure here.
  PlatformMakeDir(PlatformJoinPath(Settings.InstallDir, "savedata").c_str());
  ResetGameState();
  CreateStageSurfaces();  // without a display (tests of the frame) the stage draws nothing
  ReleaseScript();  // the script position starts cleared
  if (!LoadScript("RIO.ARC", "START")) return 0;
  BuildFontList();
  s_gameReady = 1;
  return 1;
}

void ReleaseGame() {
  if (!s_gameReady) return;  // never write the system save for a game that did not start
  s_gameReady = 0;
  WriteSystemSave();
  FreeFontList();
  ResetStage();     // the layers' masks
  ReleaseScript();  // last: the script buffer
}
