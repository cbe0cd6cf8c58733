// Zoom: the background's and the sprites' rectangles at chosen factors and centres, the background's centre
// glide over an animation, the end of an animation at factor 1, hidden layers, and the zoomed layers' part
// of the composition (the surfaces they are scaled into, rebuilt when their size goes stale).
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "stage/stage.h"
#include "stage/stageops.h"
#include "stage/transition.h"
#include "stage/zoom.h"
#include "tests/display/pixeltest.h"

namespace {

bool SameRect(const RectLTRB& a, const RectLTRB& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RectLTRB& r) {
  char text[64];
  snprintf(text, sizeof text, "(%d, %d, %d, %d)", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
  return text;
}

struct ZoomTest : ::testing::Test {
  void SetUp() override {
    SetUpDisplay(kTestFormats[3], 0);
    ResetStage();
    ASSERT_TRUE(CreateStageSurfaces());
  }
  void TearDown() override {
    ResetStage();
    TearDownDisplay();
  }
  // Sprite layer 1..3: a w x h picture at (x, y) with a full mask, as SPRITE_LOAD leaves it.
  void Sprite(int layer, int32_t x, int32_t y, int32_t w, int32_t h) {
    ASSERT_TRUE(CreateSlotSurface(StageLayerPictureSlot(layer), w, h));
    FillSurface(SlotSurface(StageLayerPictureSlot(layer)), 0xFFFFFF);
    ASSERT_TRUE(CreateSlotSurface(918 + layer, w, h));
    uint8_t* raw = (uint8_t*)malloc((size_t)w * h);
    memset(raw, 255, (size_t)w * h);
    FreeStageLayerMask(layer);
    StageLayerMasks[layer] = StageLayerMask{raw, raw, w, h};
    StageLayer[layer].visible = 1;
    StageLayer[layer].src = RectLTRB{0, 0, w, h};
    StageLayer[layer].dst = RectLTRB{x, y, x + w, y + h};
  }
  void Background(RectLTRB src) {
    ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 1600, 600));
    StageLayer[0].visible = 1;
    StageLayer[0].src = src;
    StageLayer[0].dst = RectLTRB{0, 0, kStageWidth, kStageHeight};
  }
};

TEST_F(ZoomTest, BackgroundRectangles) {
  struct Case {
    RectLTRB view;
    double z;
    int32_t cx, cy;
    int valid;
    RectLTRB src;
  } cases[] = {
      {{0, 0, 800, 600}, 2.0, 400, 300, 1, {200, 150, 600, 450}},
      {{0, 0, 800, 600}, 2.0, 0, 0, 1, {0, 0, 400, 300}},          // pushed inside at the top left
      {{0, 0, 800, 600}, 2.0, 800, 600, 1, {400, 300, 800, 600}},  // and at the bottom right
      {{0, 0, 800, 600}, 1.5, 400, 300, 1, {134, 100, 667, 500}},  // 533 x 400
      // A scrolled view: the rectangle is in the coordinates of the unzoomed view (slot 918), not of the
      // picture, so it stays inside the 800 x 600 that slot 918 holds.
      {{400, 0, 1200, 600}, 2.0, 400, 300, 1, {200, 150, 600, 450}},
      {{800, 0, 1600, 600}, 2.0, 700, 500, 1, {400, 300, 800, 600}},
      // Below 1 (only an animation gets there): more than the view, cut to it.
      {{0, 0, 800, 600}, 0.5, 400, 300, 1, {0, 0, 800, 600}},
      {{0, 0, 800, 600}, 0.0, 400, 300, 0, {}},
      {{0, 0, 800, 600}, -1.0, 400, 300, 0, {}},
      {{0, 0, 800, 600}, 1e12, 400, 300, 0, {}},  // beyond any coordinate: refused, nothing overflows
  };
  for (const Case& c : cases) {
    StageLayer[0].src = c.view;
    SetScreenZoomRect(c.z, c.cx, c.cy);
    EXPECT_EQ((int)StageLayer[0].zoomRectValid, c.valid) << c.z << " at " << c.cx << "," << c.cy;
    if (!c.valid) continue;
    EXPECT_TRUE(SameRect(StageLayer[0].zoomSrc, c.src)) << c.z << ": " << Str(StageLayer[0].zoomSrc);
    EXPECT_TRUE(SameRect(StageLayer[0].zoomDst, RectLTRB{0, 0, 800, 600}));
  }
}

TEST_F(ZoomTest, SpriteRectangles) {
  struct Case {
    RectLTRB dst;
    uint32_t anchor;
    double z;
    int valid;
    RectLTRB zsrc, zdst;
  } cases[] = {
      // About its own centre, wholly on the scene.
      {{300, 200, 400, 400}, 0, 2.0, 1, {0, 0, 100, 200}, {250, 100, 450, 500}},
      {{300, 200, 400, 400}, 0, 0.5, 1, {0, 0, 100, 200}, {325, 250, 375, 350}},
      // Clipped at the top and the right: the source is cut in proportion.
      {{750, 0, 850, 200}, 0, 2.0, 1, {0, 50, 50, 200}, {700, 0, 800, 300}},
      // About the zoom origin (400, 300): the corner moves away from it; the bottom is clipped.
      {{500, 300, 600, 500}, 1, 2.0, 1, {0, 0, 100, 150}, {600, 300, 800, 600}},
      // Wholly off the scene, or of no size: not valid, and the sprite is left out.
      {{900, 0, 1000, 200}, 0, 1.5, 0, {}, {}},
      {{300, 200, 400, 400}, 0, 0.0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    StageLayer[1].src = RectLTRB{0, 0, 100, 200};
    StageLayer[1].dst = c.dst;
    StageZoom.anchor = c.anchor;
    SetLayerZoomRect(0, c.z);
    EXPECT_EQ((int)StageLayer[1].zoomRectValid, c.valid) << Str(c.dst) << " " << c.z;
    if (!c.valid) continue;
    EXPECT_TRUE(SameRect(StageLayer[1].zoomSrc, c.zsrc)) << Str(StageLayer[1].zoomSrc);
    EXPECT_TRUE(SameRect(StageLayer[1].zoomDst, c.zdst)) << Str(StageLayer[1].zoomDst);
  }
}

TEST_F(ZoomTest, BackgroundCentreGlidesToTheSecondCentre) {
  Background(RectLTRB{0, 0, 800, 600});
  StageZoomCentre(600, 400);
  StageZoomSet(0, 200, 1000);
  StartZoomAnimations(5000);
  struct Step {
    uint32_t at;
    double zoom;
    int32_t cx, cy;
    RectLTRB src;
    uint32_t running;
  } steps[] = {
      {5000, 1.0, 400, 300, {}, 1},                       // factor 1: no zoom, centre in the middle
      {5500, 1.5, 500, 350, {234, 150, 767, 550}, 1},     // half way: half the glide
      {5750, 1.75, 550, 375, {322, 204, 779, 546}, 1},
      {6000, 2.0, 600, 400, {400, 250, 800, 550}, 0},     // the end: the second centre
      {7000, 2.0, 600, 400, {400, 250, 800, 550}, 0},
  };
  for (const Step& s : steps) {
    if (ZoomAnimationRunning()) StepZoomLayers(s.at);
    const StageLayerRecord& bg = StageLayer[0];
    EXPECT_DOUBLE_EQ(bg.zoom, s.zoom) << s.at;
    EXPECT_EQ(StageZoom.bgCentreX, s.cx) << s.at;
    EXPECT_EQ(StageZoom.bgCentreY, s.cy) << s.at;
    EXPECT_EQ((uint32_t)ZoomAnimationRunning(), s.running) << s.at;
    if (s.zoom != 1.0) {
      EXPECT_EQ(bg.zoomOn, 1u);
      EXPECT_TRUE(SameRect(bg.zoomSrc, s.src)) << s.at << ": " << Str(bg.zoomSrc);
    }
  }
}

// A second centre at the ends of the 32-bit range (a save file may hold any): its distance from the
// middle is far past every picture, so the glide keeps the centre in the middle; nothing overflows.
TEST_F(ZoomTest, SecondCentreAtTheExtremes) {
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  const int32_t centres[][2] = {{lo, lo}, {hi, hi}, {lo, hi}, {hi, 300}, {400, lo}};
  for (const auto& c : centres) {
    ResetZoom();
    Background(RectLTRB{0, 0, 800, 600});
    StageLayer[0].zoom = 1.0;
    StageZoomCentre(c[0], c[1]);
    StageZoomSet(0, 200, 1000);
    StartZoomAnimations(5000);
    StepZoomLayers(5500);
    EXPECT_EQ(StageZoom.bgCentreX, 400) << c[0] << ", " << c[1];
    EXPECT_EQ(StageZoom.bgCentreY, 300) << c[0] << ", " << c[1];
    StepZoomLayers(6000);
    EXPECT_TRUE(SameRect(StageLayer[0].zoomSrc, RectLTRB{200, 150, 600, 450})) << Str(StageLayer[0].zoomSrc);
    EXPECT_EQ(StageZoom.secondCentreX, c[0]);  // the stored point stays as it was
    EXPECT_EQ(StageZoom.secondCentreY, c[1]);
  }
}

TEST_F(ZoomTest, AnimationBackToOneEndsTheZoomAndFreesTheScaledSurface) {
  Sprite(1, 100, 100, 40, 60);
  StageSpriteZoom(0, 150);
  ASSERT_EQ(StageLayer[1].zoomOn, 1u);
  ComposeScene();
  ASSERT_NE(SlotSurface(923), nullptr);
  EXPECT_EQ(SlotSizes[923].width, 60u);  // the scaled size
  EXPECT_EQ(SlotSizes[923].height, 90u);
  // A pause of 2 s in the middle moves the animation's clock with it.
  StageZoomSet(1, 100, 400);
  StartZoomAnimations(1000);
  StepZoomLayers(1200);
  EXPECT_DOUBLE_EQ(StageLayer[1].zoom, 1.25);
  ShiftAnimationClocks(2000);
  StepZoomLayers(3200);
  EXPECT_DOUBLE_EQ(StageLayer[1].zoom, 1.25);
  StepZoomLayers(3400);
  EXPECT_DOUBLE_EQ(StageLayer[1].zoom, 1.0);
  EXPECT_EQ(StageLayer[1].zoomOn, 0u);
  EXPECT_EQ(SlotSurface(923), nullptr);
  EXPECT_FALSE(ZoomAnimationRunning());
}

TEST_F(ZoomTest, HiddenLayerFinishesAtOnceAndClockWraps) {
  Sprite(2, 100, 100, 40, 60);
  StageLayer[2].visible = 0;
  StageZoomSet(2, 200, 1000);
  StartZoomAnimations(100);
  StepZoomLayers(110);
  EXPECT_DOUBLE_EQ(StageLayer[2].zoom, 2.0);
  EXPECT_FALSE(ZoomAnimationRunning()) << "nothing waits on a layer the script cannot show";
  // Across the clock's wrap.
  StageLayer[2].visible = 1;
  StageZoomSet(2, 100, 1000);
  StartZoomAnimations(0xFFFFFE0Cu);  // 500 ms before the wrap
  StepZoomLayers(0);
  EXPECT_DOUBLE_EQ(StageLayer[2].zoom, 1.5);
  // A duration of 0 leaves the animation off.
  StageZoomSet(2, 300, 0);
  EXPECT_EQ(StageLayer[2].zoomAnimOn, 0u);
}

TEST_F(ZoomTest, BackgroundZoomComposesThroughItsSlots) {
  Background(RectLTRB{0, 0, 800, 600});
  RectLTRB left{0, 0, 400, 600};
  FillSurface(SlotSurface(kSlotBgPicture), 0x00FF00);
  FillSlotRect(kSlotBgPicture, 0x0000FF, &left);
  EXPECT_EQ(StageBgZoom(50, 0, 0), 0);  // refused below 1: no zoom
  EXPECT_EQ(StageLayer[0].zoomOn, 0u);
  EXPECT_EQ(StageBgZoom(200, 100, 100), 1);
  EXPECT_EQ(StageLayer[0].zoomOn, 1u);
  // The rectangle was taken about the centre in force; the new centre counts from the next recomputation.
  EXPECT_TRUE(SameRect(StageLayer[0].zoomSrc, RectLTRB{200, 150, 600, 450}));
  EXPECT_EQ(StageZoom.bgCentreX, 100);
  EXPECT_EQ(StageZoom.secondCentreY, 100);
  ComposeScene();
  // The unzoomed view went to slot 918, the scaled one to 922; the dirty mark was used.
  ASSERT_NE(SlotSurface(kSlotBgUnzoomed), nullptr);
  EXPECT_EQ(GetPixel(SlotSurface(kSlotBgUnzoomed), 10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(GetPixel(SlotSurface(kSlotBgUnzoomed), 410, 10) & 0xFFFFFF, 0x00FF00u);
  ASSERT_NE(SlotSurface(kSlotBgZoomed), nullptr);
  EXPECT_EQ(StageLayer[0].zoomDirty, 0u);
  // A scroll of the view recomputes the rectangle about the new centre and rescales.
  StageScrollSet(0, 100, 0, 1000);
  StageScrollStart(0);
  UpdateLayerScrolls(500);
  EXPECT_TRUE(SameRect(StageLayer[0].zoomSrc, RectLTRB{0, 0, 400, 300}));
  EXPECT_EQ(StageLayer[0].zoomDirty, 1u);
  // BG_ZOOM 100 ends it with both centres back in the middle.
  EXPECT_EQ(StageBgZoom(100, 10, 10), 1);
  EXPECT_EQ(StageLayer[0].zoomOn, 0u);
  EXPECT_EQ(StageZoom.bgCentreX, 400);
  EXPECT_EQ(StageZoom.secondCentreX, 400);
}

TEST_F(ZoomTest, StaleScaledSizeIsRebuilt) {
  Sprite(1, 100, 100, 40, 60);
  StageSpriteZoom(0, 200);
  ComposeScene();
  ASSERT_EQ(SlotSizes[923].width, 80u);
  // The destination changes size without the zoom being marked dirty (as a clipped scroll can): the next
  // composition scales again at the new size instead of blending through the old, smaller mask.
  StageLayer[1].zoomDst = RectLTRB{0, 0, 120, 150};
  StageLayer[1].zoomDirty = 0;
  ComposeScene();
  EXPECT_EQ(SlotSizes[923].width, 120u);
  EXPECT_EQ(SlotSizes[923].height, 150u);
  // Wholly off the scene: left out, nothing scaled.
  StageLayer[1].dst = RectLTRB{900, 0, 940, 60};
  StageSpriteZoom(0, 150);
  EXPECT_EQ(StageLayer[1].zoomOn, 0u);
  EXPECT_EQ(SlotSurface(923), nullptr);
}

// A saved zoom destination whose size does not fit 32 bits is no size the scene can take: the sprite is
// left out, nothing is scaled.
TEST_F(ZoomTest, ZoomDestinationBeyondThirtyTwoBits) {
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  const RectLTRB destinations[] = {{lo, 0, hi, 100}, {0, lo, 100, hi}, {hi, 0, lo, 100}, {0, hi, 100, lo}};
  for (const RectLTRB& d : destinations) {
    Sprite(1, 100, 100, 40, 60);
    StageSpriteZoom(0, 200);
    StageLayer[1].zoomDst = d;
    ComposeScene();
    EXPECT_EQ(ZoomedLayerMask(1), nullptr) << Str(d);
    EXPECT_EQ(SlotSurface(923), nullptr) << Str(d);
    ClearSpriteZoom(1);
  }
}

TEST_F(ZoomTest, ScaledMaskLiesOverTheZoomDestination) {
  // The weather hides particles behind a zoomed sprite through this mask.
  EXPECT_EQ(ZoomedLayerMask(1), nullptr);
  Sprite(1, 100, 100, 40, 60);
  StageSpriteZoom(0, 200);
  ComposeScene();
  const StageLayerMask* m = ZoomedLayerMask(1);
  ASSERT_NE(m, nullptr);
  const RectLTRB& d = StageLayer[1].zoomDst;
  EXPECT_EQ(m->width, d.right - d.left);
  EXPECT_EQ(m->height, d.bottom - d.top);
  EXPECT_EQ(m->bytes[(size_t)(m->height / 2) * m->width + m->width / 2], 255);
  ClearSpriteZoom(1);
  EXPECT_EQ(ZoomedLayerMask(1), nullptr);
}

TEST_F(ZoomTest, OriginMovesTheAnchoredSprites) {
  Sprite(1, 500, 300, 100, 200);
  StageZoomAnchor(1);
  StageSpriteZoom(0, 200);
  EXPECT_TRUE(SameRect(StageLayer[1].zoomDst, RectLTRB{600, 300, 800, 600}));
  StageZoomOrigin(500, 300);  // the corner is the origin: it stays
  EXPECT_TRUE(SameRect(StageLayer[1].zoomDst, RectLTRB{500, 300, 700, 600}));
  EXPECT_EQ(StageLayer[1].zoomDirty, 1u);
}

}  // namespace
