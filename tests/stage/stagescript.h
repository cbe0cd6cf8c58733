// The stage's script tests: pictures built in memory (tests/stage/stagefiles.h), and a game folder whose
// CHIP.ARC holds a test's pictures, where scripts run frame by frame with the frame update between the passes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/framedraw.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagefiles.h"
#include "tools/lib/wipwrite.h"

// The multimedia clock of the script tests: each pass of Run sets it to the pass's time.
inline uint32_t g_stageClock;
inline uint32_t StageClock() { return g_stageClock; }

struct StageScriptTest : ScriptFolder {
  // The pictures of CHIP.ARC.
  virtual std::vector<ArcInputFile> Pictures() = 0;
  void SetUp() override {
    ScriptFolder::SetUp();
    PlatformSetTimeSource(StageClock, nullptr);
    SetUpDisplay(kTestFormats[3], 0);
    ResetStage();
    ASSERT_TRUE(CreateStageSurfaces());
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), Pictures(), &error)) << error;
  }
  void TearDown() override {
    ResetStage();
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  // Runs `source` (followed by a marker and END) for up to `frames` frames with the frame update between
  // them; 1 when the script reached the marker.
  // The stage is kept from the previous run.
  int Run(const std::string& source, int frames = 50, uint32_t start = 1000, uint32_t step = 20) {
    ReleaseScript();
    ClearScriptState();
    TakeCloseMessage();
    WriteLoose("START", source + "\nVAR 1, 1, 0, 1\nWAIT\nEND");
    EXPECT_EQ(LoadScript("RIO.ARC", "START"), 1);
    uint32_t now = start;
    for (int i = 0; i < frames && ScriptVariables[1] == 0; i++, now += step) {
      g_stageClock = now;
      if (RunScript(0, now) == 0) return 0;
      UpdateFrame(step, 0, now);
    }
    return ScriptVariables[1] == 1;
  }
  // The game frame by frame: `now` advances 20 ms a pass; Frame runs the script and the frame update,
  // Settle only the frame update until a running transition has ended (at most 60 passes).
  uint32_t now = 1000;
  void Frame() {
    now += 20;
    g_stageClock = now;
    RunScript(0, now);
    UpdateFrame(20, 0, now);
  }
  void Settle() {
    for (int i = 0; i < 60 && TransitionRunning(); i++) {
      now += 20;
      g_stageClock = now;
      UpdateFrame(20, 0, now);
    }
  }
  uint32_t Shown(int32_t x, int32_t y) { return GetPixel(SlotSurface((SlotId)TransitionState.shown), x, y) & 0xFFFFFF; }
};
