// Game initialisation and release as far as the weather, the overlay picture and the effect animations go:
// the weather's sheets loaded with the game (a game without them plays without weather), the effect manager
// made and deleted with it, and the records they keep left clear.
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/settings.h"
#include "display/display.h"
#include "platform/window.h"
#include "script/systemsave.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/weather.h"
#include "tests/stage/stagefiles.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/scrasm.h"
#include "tools/lib/uiart.h"

namespace {

struct GameEffectsTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    Settings = SettingsRecord{};
    Settings.InstallType = 2;
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    ResetSystemSaveState();
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScriptFile("start:\n WAIT\n GOTO start\n", &code, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"START.scr", code}}, &error)) << error;
  }
  void TearDown() override {
    ReleaseGame();
    ResetSystemSaveState();
    ReleaseDisplay();
    PlatformWindowQuit();
  }
};

TEST_F(GameEffectsTest, SheetsAndManagerLiveWithTheGame) {
  std::string error;
  std::vector<ArcInputFile> art;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  WeatherEffectState.on = 1;
  OverlayImage.visible = 1;
  ASSERT_EQ(InitGame(), 1);
  EXPECT_NE(SlotSurface(kSlotSnowSheet), nullptr);
  EXPECT_NE(SlotSurface(kSlotRainSheet), nullptr);
  ASSERT_NE(Effects, nullptr);
  for (const auto& in : Effects->instances) EXPECT_EQ(in.active, 0u);
  EXPECT_EQ(WeatherEffectState.on, 0u);  // the records start clear
  EXPECT_EQ(OverlayImage.visible, 0u);
  ReleaseGame();
  EXPECT_EQ(Effects, nullptr);
}

}  // namespace
