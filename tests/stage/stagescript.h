// The stage's script tests: pictures built in memory with the project's WIP writer (solid 24-bit frames,
// 8-bit masks of one value), and a game folder whose CHIP.ARC holds a test's pictures, where scripts run
// frame by frame with the frame update between the passes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/framedraw.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tools/lib/wipwrite.h"

inline std::vector<unsigned char> SolidWip(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.resize((size_t)w * h * 3);
  memset(f.pixels.data(), b, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h, g, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h * 2, r, (size_t)w * h);
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(24, {f}, &out, &error)) << error;
  return out;
}

inline std::vector<unsigned char> MaskWip(uint32_t w, uint32_t h, uint8_t value) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.assign((size_t)w * h, value);
  f.palette.resize(1024);
  for (int i = 0; i < 256; i++) f.palette[i * 4] = f.palette[i * 4 + 1] = f.palette[i * 4 + 2] = (unsigned char)i;
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(8, {f}, &out, &error)) << error;
  return out;
}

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
  uint32_t Shown(int32_t x, int32_t y) { return GetPixel(SlotSurface((SlotId)TransitionState.shown), x, y) & 0xFFFFFF; }
};
