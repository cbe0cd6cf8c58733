// The screens' interface pictures that game initialisation loads: the choice rows, the popup menu's and the
// mail panel's frame sets with their masks and hit maps, the weather's sheets; a missing picture or a frame count the tables
// cannot hold stops the start with everything taken freed.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game.h"
#include "app/interface.h"
#include "app/settings.h"
#include "display/display.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script/systemsave.h"
#include "screens/mail.h"
#include "tests/frame/chip.h"
#include "tests/testutil.h"
#include "tools/lib/scrasm.h"
#include "tools/lib/wipwrite.h"

namespace {

struct InterfaceTest : ::testing::Test {
  TempDir dir;
  std::vector<ArcInputFile> art;
  void SetUp() override {
    Settings = SettingsRecord{};
    Settings.InstallType = 2;
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    ResetSystemSaveState();
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScriptFile("start:\n WAIT\n GOTO start\n", &code, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"START.scr", code}}, &error)) << error;
    ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
  }
  void TearDown() override {
    ReleaseGame();
    ResetSystemSaveState();
    ReleaseDisplay();
    PlatformWindowQuit();
    ClearSlotRecords();
  }
  // CHIP.ARC with the interface art, `name` replaced by `data` (or left out when `data` is empty).
  void WriteChip(const std::string& name = "", std::vector<unsigned char> data = {}) {
    std::vector<ArcInputFile> files = art;
    std::erase_if(files, [&](const ArcInputFile& f) { return f.name == name; });
    if (!data.empty()) files.push_back({name, data});
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  }
  // n frames of w x h (24-bit).
  static std::vector<unsigned char> Frames(int n, int w = 4, int h = 4) {
    std::vector<WipFrameData> frames;
    for (int i = 0; i < n; i++) {
      WipFrameData f;
      f.width = w, f.height = h;
      f.pixels.assign((size_t)w * h * 3, (unsigned char)i);
      frames.push_back(f);
    }
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(BuildWipFile(24, frames, &out, &error)) << error;
    return out;
  }
};

TEST_F(InterfaceTest, FramesGoToTheirSlotsWithTheirRecords) {
  WriteChip();
  ASSERT_EQ(InitGame(), 1);
  const InterfacePicturesRecord& r = InterfacePictures;
  EXPECT_EQ(MailState.frameCount, 13u);
  EXPECT_NE(SlotSurface(514), nullptr);
  EXPECT_NE(SlotSurface(529), nullptr);
  EXPECT_EQ(SlotSurface(530), nullptr);
  EXPECT_NE(SlotSurface(817), nullptr);
  EXPECT_NE(SlotSurface(829), nullptr);
  EXPECT_NE(SlotSurface(1006), nullptr);  // the right-click menu's
  EXPECT_EQ(SlotSurface(1010)->width, 384);
  EXPECT_NE(MailState.panelMask, nullptr);
  EXPECT_NE(r.fullScreenTextLayer, nullptr);
  ReleaseGame();
  EXPECT_EQ(MailState.panelMaskRaw, nullptr);
  EXPECT_EQ(InterfacePictures.fullScreenTextLayer, nullptr);
}

TEST_F(InterfaceTest, MissingPicturesAndOversizedFrameSetsStopTheStart) {
  const struct {
    const char* name;
    int frames;  // 0: left out
  } cases[] = {
      {"SelWnd0.wip", 0}, {"SelWnd1.msk", 0}, {"sysmenu.wip", 0},   {"sysmnip.msk", 0},
      {"mailbase.wip", 0}, {"mailip.msk", 0}, {"sysmenu.wip", 102}, {"mailbase.wip", 102},
      {"snow.wip", 0},     {"rain.msk", 0},
  };
  for (const auto& c : cases) {
    WriteChip(c.name, c.frames ? Frames(c.frames) : std::vector<unsigned char>{});
    EXPECT_EQ(InitGame(), 0) << c.name << " " << c.frames;
    EXPECT_EQ(GameReady(), 0);
    EXPECT_EQ(InterfacePictures.fullScreenTextLayer, nullptr) << c.name;
    EXPECT_EQ(MailState.panelMaskRaw, nullptr) << c.name;
  }
  // 101 frames is what the tables hold (the panel's masks have frame 1's size).
  WriteChip("mailbase.wip", Frames(101, MailArt().panelWidth, MailArt().panelHeight));
  ASSERT_EQ(InitGame(), 1);
  EXPECT_EQ(MailState.frameCount, 101u);
  EXPECT_NE(SlotSurface(917), nullptr);
}

}  // namespace
