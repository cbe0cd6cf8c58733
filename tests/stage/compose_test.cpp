// Scene composition: the background, sprites through overlapping masks, their order, the picture layer and
// the negative image, checked pixel by pixel at every display depth.
#include <gtest/gtest.h>

#include "display/blend.h"
#include "script/variables.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"

namespace {

// Solid colours as FillColour (0x00BBGGRR).
const uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGrey = 0x808080;

uint32_t MaskAlpha(uint8_t m) { return m ? m + 1u : 0u; }

struct ComposeTest : ::testing::TestWithParam<int> {
  TestFormat f;

  void SetUp() override {
    f = kTestFormats[GetParam()];
    SetUpDisplay(f, 0);
    ResetStage();
    memset(ScriptVariables, 0, sizeof ScriptVariables);
    ASSERT_TRUE(CreateStageSurfaces());
  }
  void TearDown() override {
    ResetStage();
    TearDownDisplay();
  }

  // A background picture of w x h: left part `leftColour` up to x = split, the rest `rightColour`.
  void Background(int32_t w, int32_t h, int32_t split, uint32_t leftColour, uint32_t rightColour) {
    ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, w, h));
    RectLTRB l{0, 0, split, h}, r{split, 0, w, h};
    FillSlotRect(kSlotBgPicture, leftColour, &l);
    FillSlotRect(kSlotBgPicture, rightColour, &r);
    StageLayer[0].visible = 1;
    StageLayer[0].src = RectLTRB{0, 0, kStageWidth, kStageHeight};
    StageLayer[0].dst = RectLTRB{0, 0, kStageWidth, kStageHeight};
  }

  // Sprite layer 1..3: a w x h picture of one colour at (x, y), its mask from `maskAt` (x, y) -> byte.
  template <typename F>
  void Sprite(int layer, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, F maskAt) {
    SlotId pic = StageLayerPictureSlot(layer);
    ASSERT_TRUE(CreateSlotSurface(pic, w, h));
    FillSurface(SlotSurface(pic), colour);
    ASSERT_TRUE(CreateSlotSurface(918 + layer, w, h));
    FreeStageLayerMask(layer);
    uint8_t* raw = (uint8_t*)malloc((size_t)w * h);
    for (int32_t j = 0; j < h; j++)
      for (int32_t i = 0; i < w; i++) raw[j * w + i] = maskAt(i, j);
    StageLayerMasks[layer] = StageLayerMask{raw, raw, w, h};
    StageLayerRecord& l = StageLayer[layer];
    l.visible = 1;
    l.src = RectLTRB{0, 0, w, h};
    l.dst = RectLTRB{x, y, x + w, y + h};
  }

  PlatformSurface* Scene() { return SlotSurface((SlotId)TransitionState.newScene); }
  uint32_t At(int32_t x, int32_t y) { return GetPixel(Scene(), x, y); }
};

TEST_P(ComposeTest, BackgroundAndOverlappingMasks) {
  Background(800, 600, 400, kRed, kGreen);
  // Sprite 0 (layer 1): white 100 x 100 at (100, 100); mask full on the left half, 127 on the right half,
  // 0 in the bottom 20 rows.
  Sprite(1, 100, 100, 100, 100, kWhite, [](int32_t x, int32_t y) -> uint8_t {
    if (y >= 80) return 0;
    return x < 50 ? 255 : 127;
  });
  // Sprite 1 (layer 2): blue 100 x 100 at (150, 150), overlapping sprite 0's lower right; mask 64 left of
  // x = 20, else full.
  Sprite(2, 150, 150, 100, 100, kBlue, [](int32_t x, int32_t) -> uint8_t { return x < 20 ? 64 : 255; });
  MarkPadding(Scene());
  ComposeScene();
  const uint32_t red = FillPixel(kRed), green = FillPixel(kGreen), white = FillPixel(kWhite), blue = FillPixel(kBlue);
  struct Probe {
    int32_t x, y;
    uint32_t want;
  } probes[] = {
      {0, 0, red},
      {399, 300, red},
      {400, 300, green},
      {799, 599, green},
      {120, 120, MixPixels(f, red, white, MaskAlpha(255), 0)},        // sprite 0, full mask
      {170, 120, MixPixels(f, red, white, MaskAlpha(127), 0)},        // sprite 0, half mask
      {120, 190, red},                                          // sprite 0, mask 0
      {160, 160, MixPixels(f, MixPixels(f, red, white, MaskAlpha(127), 0), blue, MaskAlpha(64), 0)},  // both
      {175, 175, blue},                                         // sprite 1 full over sprite 0
      {160, 190, MixPixels(f, red, blue, MaskAlpha(64), 0)},          // sprite 1 over sprite 0's empty rows
      {249, 249, blue},
      {250, 250, red},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.want) << f.name << " at " << p.x << "," << p.y;
  EXPECT_TRUE(PaddingIntact(Scene()));
}

TEST_P(ComposeTest, AdditiveLayerHiddenBackgroundAndNegative) {
  Background(800, 600, 800, kGrey, kGrey);
  Sprite(1, 0, 0, 10, 10, kGrey, [](int32_t, int32_t) -> uint8_t { return 255; });
  StageLayer[1].additive = 1;
  ComposeScene();
  const uint32_t grey = FillPixel(kGrey), black = FillPixel(0);
  EXPECT_EQ(At(5, 5), MixPixels(f, grey, grey, 256, 1)) << f.name;
  EXPECT_EQ(At(20, 20), grey);

  // Background hidden: black under the sprites.
  StageLayer[0].visible = 0;
  StageLayer[1].additive = 0;
  ComposeScene();
  EXPECT_EQ(At(20, 20), black);
  EXPECT_EQ(At(5, 5), grey);

  // Variable 999: the whole scene inverted, every byte of each pixel (the bits outside the colour channels,
  // 5-5-5's top bit and 32-bit's fourth byte, too).
  ScriptVariables[VAR_NEGATIVE] = 1;
  MarkPadding(Scene());
  ComposeScene();
  const uint32_t all = f.depth == 16 ? 0xFFFFu : f.depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
  EXPECT_EQ(At(20, 20), black ^ all) << f.name;
  EXPECT_EQ(At(5, 5), grey ^ all) << f.name;
  EXPECT_EQ(At(799, 599), black ^ all) << f.name;
  EXPECT_TRUE(PaddingIntact(Scene()));
}

TEST_P(ComposeTest, SpriteOrderFollowsTheZoomFactors) {
  StageLayer[0].visible = 0;
  const uint32_t colours[3] = {kRed, kGreen, kBlue};
  for (int s = 0; s < 3; s++) Sprite(s + 1, 0, 0, 8, 8, colours[s], [](int32_t, int32_t) -> uint8_t { return 255; });
  struct Case {
    double zoom[3];
    uint32_t top;
  } cases[] = {
      {{1.0, 1.0, 1.0}, kBlue},   // index order: sprite 2 last
      {{1.5, 1.5, 1.0}, kRed},    // order 2, 1, 0: sprite 0 last
      {{2.0, 2.0, 1.0}, kRed},
      {{1.0, 2.0, 1.5}, kGreen},  // order 0, 2, 1
  };
  for (const Case& c : cases) {
    for (int s = 0; s < 3; s++) StageLayer[s + 1].zoom = c.zoom[s];
    ComposeScene();
    EXPECT_EQ(At(3, 3), FillPixel(c.top)) << c.zoom[0] << " " << c.zoom[1] << " " << c.zoom[2];
  }
}

TEST_P(ComposeTest, PictureLayerAndBackgroundOffsets) {
  // A 1000-pixel-wide background shown from x = 200: its green part starts at scene x = 100.
  Background(1000, 600, 300, kRed, kGreen);
  StageLayer[0].src = RectLTRB{200, 0, 1000, 600};
  ASSERT_TRUE(CreateSlotSurface(kSlotPictureLayer, 50, 40));
  RectLTRB half{25, 0, 50, 40};
  FillSurface(SlotSurface(kSlotPictureLayer), kWhite);
  FillSlotRect(kSlotPictureLayer, kBlue, &half);
  PictureLayer.visible = 1;
  PictureLayer.whole = RectLTRB{0, 0, 50, 40};
  PictureLayer.src = RectLTRB{25, 0, 50, 40};
  PictureLayer.dst = RectLTRB{500, 500, 525, 540};
  ComposeScene();
  EXPECT_EQ(At(99, 0), FillPixel(kRed));
  EXPECT_EQ(At(100, 0), FillPixel(kGreen));
  EXPECT_EQ(At(500, 500), FillPixel(kBlue));
  EXPECT_EQ(At(524, 539), FillPixel(kBlue));
  EXPECT_EQ(At(525, 539), FillPixel(kGreen));

  // Scrolled beyond the picture's right edge: the uncovered part is black, the rest still drawn.
  StageLayer[0].src = RectLTRB{400, 0, 1200, 600};
  PictureLayer.visible = 0;
  ComposeScene();
  EXPECT_EQ(At(0, 0), FillPixel(kGreen));
  EXPECT_EQ(At(599, 0), FillPixel(kGreen));
  EXPECT_EQ(At(600, 0), FillPixel(0));
}

TEST_P(ComposeTest, MismatchedOrMissingMasksLeaveTheSpriteOut) {
  Background(800, 600, 800, kRed, kRed);
  Sprite(1, 0, 0, 20, 20, kWhite, [](int32_t, int32_t) -> uint8_t { return 255; });
  // The work slot no longer matches the mask: the sprite is not drawn through the mask.
  ASSERT_TRUE(CreateSlotSurface(919, 40, 40));
  ComposeScene();
  EXPECT_EQ(At(5, 5), FillPixel(kRed));
  // A source rectangle reaching past the mask.
  ASSERT_TRUE(CreateSlotSurface(919, 20, 20));
  StageLayer[1].src = RectLTRB{0, 0, 30, 20};
  ComposeScene();
  EXPECT_EQ(At(5, 5), FillPixel(kRed));
  // No mask at all.
  StageLayer[1].src = RectLTRB{0, 0, 20, 20};
  FreeStageLayerMask(1);
  ComposeScene();
  EXPECT_EQ(At(5, 5), FillPixel(kRed));
  // Missing scene surface: nothing happens.
  ReleaseSlot((SlotId)TransitionState.newScene);
  ComposeScene();
}

INSTANTIATE_TEST_SUITE_P(Depths, ComposeTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

}  // namespace
