// The overlay picture: loads, replacements and refusals, its glide at the start, middle and end, across the
// clock's wrap and a pause, its pixels through its mask at every depth, the opcodes and the reload.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "display/display.h"
#include "stage/overlay.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagefiles.h"

namespace {

struct OverlayTest : ScriptFolder, ::testing::WithParamInterface<int> {
  void SetUp() override {
    ScriptFolder::SetUp();
    SetUpDisplay(kTestFormats[GetParam()], 1);
    ResetStage();
    ResetOverlayImage();
    ASSERT_TRUE(CreateStageSurfaces());
    FillSurface(SlotSurface(0), 0);
    MarkPadding(SlotSurface(0));
    std::vector<ArcInputFile> files = {
        // 40 x 30, its mask full on the left half and empty on the right.
        {"card.wip", SolidWip(40, 30, 250, 200, 50)},
        {"card.msk", WipOf(8, {MaskFrameOf(40, 30, [](uint32_t x, uint32_t) { return x < 20 ? 255 : 0; })})},
        {"tag.wip", SolidWip(10, 10, 0, 0, 255)},      {"tag.msk", MaskWip(10, 10, 255)},
        {"nomask.wip", SolidWip(10, 10, 0, 255, 0)},   {"odd.wip", SolidWip(10, 10, 0, 255, 0)},
        {"odd.msk", MaskWip(12, 10, 255)},
    };
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  }
  void TearDown() override {
    ResetOverlayImage();
    ResetStage();
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  uint32_t At(int32_t x, int32_t y) { return GetPixel(SlotSurface(0), x, y); }
  void Position(int32_t x, int32_t y) {
    EXPECT_EQ(OverlayImage.x, x);
    EXPECT_EQ(OverlayImage.y, y);
  }
};

TEST_P(OverlayTest, DrawnThroughItsMask) {
  ASSERT_TRUE(LoadOverlayImage(100, 80, "card"));
  EXPECT_EQ(OverlayImage.w, 40u);
  EXPECT_EQ(OverlayImage.h, 30u);
  EXPECT_STREQ(OverlayImage.name, "card");
  uint32_t card = GetPixel(SlotSurface(kSlotOverlayImage), 0, 0);
  DrawOverlayImage(0);
  EXPECT_EQ(At(100, 80), card);
  EXPECT_EQ(At(119, 109), card);
  EXPECT_EQ(At(120, 90), 0u);  // the empty half of the mask
  EXPECT_EQ(At(99, 90), 0u);
  EXPECT_EQ(At(110, 110), 0u);
  // Half off the frame's corner: clipped, nothing written outside.
  FillSurface(SlotSurface(0), 0);
  ASSERT_TRUE(LoadOverlayImage(-10, 585, "card"));
  DrawOverlayImage(0);
  EXPECT_EQ(At(0, 599), card);
  EXPECT_EQ(At(9, 585), card);
  EXPECT_EQ(At(10, 585), 0u);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
}

TEST_P(OverlayTest, GlideStartMiddleEndWrapAndPause) {
  ASSERT_TRUE(LoadOverlayImage(0, 0, "tag"));
  MoveOverlayImage(100, 50, 1000, 5000);
  const struct {
    uint32_t t;
    int32_t x, y;
  } steps[] = {{0, 0, 0}, {500, 50, 25}, {999, 99, 49}, {1000, 100, 50}, {3000, 100, 50}};
  for (const auto& s : steps) {
    DrawOverlayImage(5000 + s.t);
    Position(s.x, s.y);
  }
  EXPECT_EQ(OverlayImage.moving, 0u);
  // Backwards, across the clock's wrap.
  MoveOverlayImage(0, 0, 1000, 0xFFFFFF00u);
  EXPECT_EQ(OverlayImage.fromX, 100);
  DrawOverlayImage(0x000000F4u);  // 500 ms after the start
  Position(50, 25);
  // A pause of 2 s a quarter in: it goes on from where it stood.
  MoveOverlayImage(200, 0, 1000, 10000);
  DrawOverlayImage(10250);
  Position(87, 19);  // 50 + trunc(150 x 0.25), 25 + trunc(-25 x 0.25)
  ASSERT_TRUE(LoadOverlayImage(87, 19, "card"));  // another picture glides on
  EXPECT_EQ(OverlayImage.moving, 1u);
  ShiftAnimationClocks(2000);
  EXPECT_EQ(OverlayImage.startTime, 12000u);
  DrawOverlayImage(12500);
  Position(50 + 75, 25 - 12);
  // A glide of no duration lands at once; a hidden overlay's glide is not shifted.
  MoveOverlayImage(7, 8, 0, 20000);
  DrawOverlayImage(20000);
  Position(7, 8);
  MoveOverlayImage(9, 9, 100, 30000);
  FreeOverlayImage();
  ShiftAnimationClocks(500);
  EXPECT_EQ(OverlayImage.startTime, 30000u);
}

TEST_P(OverlayTest, ReplacedAndRefused) {
  ASSERT_TRUE(LoadOverlayImage(5, 6, "card"));
  ASSERT_TRUE(LoadOverlayImage(7, 8, "tag"));  // replaces the card
  EXPECT_EQ(OverlayImage.w, 10u);
  EXPECT_EQ(OverlayMask.width, 10);
  EXPECT_EQ(SlotSurface(kSlotOverlayImage)->width, 10);
  const char* refused[] = {"nomask", "odd", "absent", "longername12", ""};
  for (const char* name : refused) {
    ASSERT_TRUE(LoadOverlayImage(5, 6, "card"));
    EXPECT_FALSE(LoadOverlayImage(5, 6, name)) << name;
    // Nothing is left to draw: no picture, no mask, not shown.
    EXPECT_EQ(OverlayImage.visible, 0u) << name;
    EXPECT_EQ(SlotSurface(kSlotOverlayImage), nullptr) << name;
    EXPECT_EQ(OverlayMask.bytes, nullptr) << name;
    DrawOverlayImage(0);
  }
  FreeOverlayImage();  // nothing shown: nothing happens
}

TEST_P(OverlayTest, OpcodesFrameAndReload) {
  WriteLoose("START", "VAR 1, 20, 0, 300\nOVERLAY_LOAD 0, 0, 0, \"absent\"\nOVERLAY_LOAD 1, 20, 40, \"tag\"\n"
                      "OVERLAY_MOVE 400, 140, 1000\nVAR 1, 1, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScript(0, 1000), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("absent.wip"), std::string::npos);  // the box, and play goes on
  EXPECT_EQ(ScriptVariables[1], 1);
  EXPECT_EQ(CloseMessagePending(), 0);
  EXPECT_EQ(OverlayImage.fromX, 300);
  EXPECT_EQ(OverlayImage.fromY, 40);
  // The frame update draws it last, over the scene copied to slot 0.
  FillSurface(SlotSurface((SlotId)TransitionState.shown), 0);
  UpdateFrame(16, 0, 1500);
  Position(350, 90);
  uint32_t tag = GetPixel(SlotSurface(kSlotOverlayImage), 0, 0);
  EXPECT_EQ(At(350, 90), tag);
  EXPECT_EQ(At(359, 99), tag);
  // The display re-makes its surfaces: the picture comes back from the archive.
  ReleaseSlotSurfaces();
  ASSERT_TRUE(ReloadAllSurfaces());
  ASSERT_NE(SlotSurface(kSlotOverlayImage), nullptr);
  EXPECT_EQ(GetPixel(SlotSurface(kSlotOverlayImage), 0, 0), tag);
  // OVERLAY_FREE.
  WriteLoose("START", "OVERLAY_FREE\nVAR 1, 2, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  ASSERT_EQ(RunScript(0, 2000), 1);
  EXPECT_EQ(ScriptVariables[2], 1);
  EXPECT_EQ(OverlayImage.visible, 0u);
  EXPECT_EQ(SlotSurface(kSlotOverlayImage), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Depths, OverlayTest, ::testing::Range(0, 4), DepthName);

}  // namespace
