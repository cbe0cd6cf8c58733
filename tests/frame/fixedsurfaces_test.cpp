// The game's fixed surfaces: made by InitGame on the display, kept until the display goes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/game.h"
#include "app/settings.h"
#include "display/display.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script/systemsave.h"
#include "app/pointer.h"
#include "tests/frame/chip.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/uiart.h"
#include "tools/lib/scrasm.h"

namespace {

TEST(FixedSurfacesTest, InitGameMakesThemOnTheDisplay) {
  TempDir dir;
  Settings = SettingsRecord{};
  Settings.InstallType = 2;  // the interface pictures from InstallDir too
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
  ResetSystemSaveState();
  std::vector<uint8_t> code;
  std::string error;
  ASSERT_TRUE(AssembleScriptFile("start:\n WAIT\n GOTO start\n", &code, &error)) << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"START.scr", code}}, &error)) << error;
  std::vector<ArcInputFile> art;  // every interface picture but the cursor's
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  std::erase_if(art, [](const ArcInputFile& f) { return f.name.rfind("cursor.", 0) == 0; });
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), art, &error)) << error;
  ASSERT_TRUE(PlatformSetWindowDriver("test"));
  PlatformTestWindowReset();
  ASSERT_TRUE(PlatformWindowInit(nullptr));

  // No display: the first step fails and the game does not start.
  EXPECT_EQ(InitGame(), 0);
  EXPECT_EQ(GameReady(), 0);

  ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
  // No cursor sheet in CHIP.ARC, or a mask that does not cover the sheet: the game does not start.
  EXPECT_EQ(InitGame(), 0);
  WriteInterfaceArchive(dir / "CHIP.ARC", 16);
  EXPECT_EQ(InitGame(), 0);
  EXPECT_EQ(CursorMask, nullptr);
  WriteInterfaceArchive(dir / "CHIP.ARC");
  ASSERT_EQ(InitGame(), 1);
  EXPECT_NE(CursorMask, nullptr);
  const struct {
    SlotId slot;
    int32_t w, h;
  } want[] = {{0, 800, 600},    {1, 800, 140},    {2, 800, 140},   {3, 800, 140},   {7, 800, 600},
              {8, 800, 600},    {1012, 100, 100}, {1013, 100, 100}, {1008, 388, 240}, {1009, 388, 240},
              {918, 800, 600},  {922, 800, 600},  {4, 800, 600},   {5, 800, 600}};
  // Besides them: the message window's 20 frames (716..735), its name plate (736) and the click-wait icon,
  // the two choice rows, the popup menu's 16 frames (514..529) and the picture under it (1006), the mail
  // panel's 13 frames and the two weather sheets.
  int made = 0;
  for (SlotId s = 0; s < kSlotCount; s++) made += SlotSurface(s) != nullptr;
  EXPECT_EQ(made, 14 + 20 + 1 + 1 + 1 + 2 + 16 + 1 + 13 + 2);  // and the cursor sheet
  ASSERT_NE(SlotSurface(kCursorSheetSlot), nullptr);
  for (const auto& f : want) {
    PlatformSurface* s = SlotSurface(f.slot);
    ASSERT_NE(s, nullptr) << f.slot;
    EXPECT_EQ(s->width, f.w) << f.slot;
    EXPECT_EQ(s->height, f.h) << f.slot;
  }
  ReleaseGame();
  EXPECT_EQ(CursorMask, nullptr);
  EXPECT_NE(SlotSurface(7), nullptr);  // surfaces go with the display, not with the game
  ReleaseDisplay();
  EXPECT_EQ(SlotSurface(7), nullptr);
  ClearSlotRecords();
  PlatformWindowQuit();
  ResetSystemSaveState();
}

}  // namespace
