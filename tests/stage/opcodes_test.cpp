// The stage opcodes run from scripts against a "CHIP.ARC" made here: loads, reloads, refusals of missing or
// mismatched pictures and out-of-range numbers, coordinates from variables, and the scroll and transition
// waits.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "display/display.h"
#include "screens/msgwindow.h"
#include "stage/picturemove.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/zoom.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagescript.h"

namespace {

struct StageOpTest : StageScriptTest {
  std::vector<ArcInputFile> Pictures() override {
    return {
        {"BG1.WIP", SolidWip(800, 600, 255, 0, 0)},      {"BG2.WIP", SolidWip(1000, 600, 0, 255, 0)},
        {"SMALL.WIP", SolidWip(400, 300, 0, 0, 255)},    {"CHA.WIP", SolidWip(40, 60, 0, 0, 255)},
        {"CHA.MSK", MaskWip(40, 60, 255)},               {"ODD.WIP", SolidWip(40, 60, 0, 0, 255)},
        {"ODD.MSK", MaskWip(30, 60, 255)},               {"NOMASK.WIP", SolidWip(40, 60, 0, 0, 255)},
        {"PANEL.WIP", SolidWip(50, 40, 255, 255, 255)},
    };
  }
};

TEST_F(StageOpTest, BackgroundAndMaskedSpriteThroughATransition) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nSPRITE_LOAD 1, 100, 50, 0, 0, \"cha\"\nTRANSITION 25, 200"));
  EXPECT_FALSE(TransitionRunning());
  EXPECT_EQ(Shown(0, 0), 0xFF0000u);
  EXPECT_EQ(Shown(100, 50), 0x0000FFu);   // sprite 1 is layer 2
  EXPECT_EQ(Shown(139, 109), 0x0000FFu);
  EXPECT_EQ(Shown(140, 110), 0xFF0000u);
  EXPECT_EQ(StageLayer[2].dst.right, 140);
  EXPECT_EQ(StageLayerMasks[2].width, 40);
  // The same picture and overlay mask again is not reloaded; the layer moves.
  SlotSurface(210 + 1)->pixels[0] ^= 0xFF;  // a mark in the loaded picture
  ASSERT_TRUE(Run("SPRITE_LOAD 1, 0, 0, 0, 0, \"CHA\"\nSPRITE_SHOW 1, 0\nSPRITE_SHOW 1, 1"));
  EXPECT_NE(SlotSurface(211)->pixels[0], 0xFF);
  EXPECT_EQ(StageLayer[2].dst.left, 0);
}

TEST_F(StageOpTest, CoordinatesFromVariables) {
  ASSERT_TRUE(Run("VAR 1, 10, 0, 150\nVAR 1, 11, 0, 40\nBG_LOAD 0, 0, 0, 0, \"bg2\"\n"
                  "SPRITE_LOAD 0, 10, 11, 0, 3, \"cha\"\nBG_LOAD 11, 7, 0, 1, \"bg2\""));
  EXPECT_EQ(StageLayer[1].dst.left, 150);
  EXPECT_EQ(StageLayer[1].dst.top, 40);
  EXPECT_EQ(StageLayer[0].src.left, 40);
  EXPECT_EQ(StageLayer[0].src.top, 7);
}

TEST_F(StageOpTest, RefusedInputStopsTheScript) {
  const char* cases[] = {
      "BG_LOAD 0, 0, 0, 0, \"missing\"",       // no such picture
      "SPRITE_LOAD 0, 0, 0, 0, 0, \"odd\"",    // mask of another size
      "SPRITE_LOAD 0, 0, 0, 0, 0, \"nomask\"", // no mask
      "SPRITE_LOAD 3, 0, 0, 0, 0, \"cha\"",    // sprite number outside 0..2
      "SPRITE_SHOW -1, 1",
      "LAYER_BLEND 5, 1",
      "SCROLL_SET 4, 1, 1, 100",
      "PICTURE_LOAD 0, 0, 0, 0, \"missing\"",
      "SPRITE_LOAD 0, 3000, 0, 0, 1, \"cha\"", // coordinate variable outside 0..2999
  };
  for (const char* c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Run(c)) << c;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty()) << c;
    EXPECT_EQ(CloseMessagePending(), 1) << c;
    TakeCloseMessage();
  }
  // A refused sprite is not drawn from its freed mask.
  EXPECT_EQ(StageLayerMasks[1].bytes, nullptr);
  EXPECT_EQ(StageLayer[1].visible, 0u);
  ComposeScene();
}

TEST_F(StageOpTest, ScrollHoldsTheScriptUntilItEnds) {
  // SCROLL_ZOOM_START starts the prepared scrolls as SCROLL_START does.
  for (const char* start : {"SCROLL_START", "SCROLL_ZOOM_START"}) {
    SCOPED_TRACE(start);
    ResetStage();
    ASSERT_TRUE(Run(std::string("BG_LOAD 0, 0, 0, 0, \"bg2\"\nSCROLL_SET 0, 200, 0, 400\n") + start, 60, 1000, 20));
    EXPECT_EQ(StageLayer[0].src.left, 200);
    EXPECT_FALSE(LayerScrollRunning());
    EXPECT_EQ(Shown(0, 0), 0x00FF00u);
    EXPECT_EQ(Shown(799, 599), 0x00FF00u);
    // Less than 400 ms of frames: the script is still held, the layer half way.
    EXPECT_FALSE(Run(std::string("SCROLL_SET 0, -200, 0, 400\n") + start, 11, 5000, 20));
    EXPECT_TRUE(LayerScrollRunning());
    EXPECT_EQ(StageLayer[0].src.left, 100);
  }
  // A duration of 0 leaves the layer's scroll off.
  ResetStage();
  ASSERT_TRUE(Run("SCROLL_SET 0, 10, 0, 0"));
  EXPECT_EQ(StageLayer[0].scrollOn, 0u);
}

TEST_F(StageOpTest, PictureLayerAndItsRectangle) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nPICTURE_LOAD 700, 500, 0, 0, \"panel\"\nPICTURE_RECT 10, 10, 20, 20\n"
                  "TRANSITION 0, 0"));
  EXPECT_EQ(PictureLayer.dst.right, 720);
  EXPECT_EQ(Shown(700, 500), 0xFFFFFFu);
  EXPECT_EQ(Shown(720, 500), 0xFF0000u);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Run("PICTURE_RECT 40, 0, 20, 20"));  // past the picture: the box, and the layer hidden
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(PictureLayer.visible, 0u);
  EXPECT_EQ(PictureLayer.src.right, 60) << "the rectangle is stored all the same";
  // Rectangles that stay inside the picture's width and height are stored without a box, even when they
  // are empty, inverted or start before the picture: the copy draws nothing of them.
  const int16_t kept[][4] = {{0, 0, 0, 0}, {10, 10, -5, 20}, {-10, 0, 20, 20}, {0, -40, 50, 40}};
  for (const auto& r : kept) {
    char source[96];
    snprintf(source, sizeof source, "PICTURE_SHOW 1\nPICTURE_RECT %d, %d, %d, %d\nTRANSITION 0, 0", r[0], r[1],
             r[2], r[3]);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Run(source)) << source;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << source;
    EXPECT_EQ(PictureLayer.visible, 1u) << source;
    EXPECT_EQ(PictureLayer.src.left, r[0]);
    EXPECT_EQ(PictureLayer.src.right, r[0] + r[2]);
    EXPECT_EQ(PictureLayer.dst.bottom, PictureLayer.dst.top + r[3]);
    EXPECT_EQ(Shown(700, 500), 0xFF0000u) << source;  // nothing of the picture drawn
  }
}

TEST_F(StageOpTest, SmallBackgroundLoadsAndIsDrawnOverBlack) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"small\"\nTRANSITION 0, 0"));
  EXPECT_EQ(StageLayer[0].visible, 1u);
  EXPECT_EQ(CloseMessagePending(), 0);
  EXPECT_EQ(Shown(0, 0), 0x0000FFu);
  EXPECT_EQ(Shown(399, 299), 0x0000FFu);
  EXPECT_EQ(Shown(400, 0), 0u);
  EXPECT_EQ(Shown(0, 300), 0u);
  EXPECT_EQ(Shown(799, 599), 0u);
  // Placed part-way into it, and scrolled: still clipped.
  ASSERT_TRUE(Run("BG_LOAD 100, 50, 0, 0, \"small\"\nSCROLL_SET 0, 200, 0, 100\nSCROLL_START\nTRANSITION 0, 0"));
  EXPECT_EQ(Shown(0, 0), 0x0000FFu);
  EXPECT_EQ(Shown(99, 249), 0x0000FFu);
  EXPECT_EQ(Shown(100, 0), 0u);
  EXPECT_EQ(Shown(0, 250), 0u);
}

TEST_F(StageOpTest, TransitionKindsUnderSkip) {
  struct Case {
    int readSkip;
    const char* op;
    uint32_t kind;
  } cases[] = {{1, "TRANSITION 7, 300", 25}, {1, "TRANSITION 0, 300", 0}, {0, "TRANSITION 26, 300", 26}};
  for (const Case& c : cases) {
    ResetStage();
    ResetScriptState();
    MessageState.readSkip = (uint32_t)c.readSkip;
    WriteLoose("START", std::string(c.op) + "\nWAIT\nEND");
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    ASSERT_EQ(RunScript(0, 100), 1);
    EXPECT_EQ(TransitionState.kind, c.kind) << c.op;
    EXPECT_EQ(LiveSpriteFlags.keepLive, 1u);
    uint32_t pc = ScriptPosition.pc;
    EXPECT_EQ(RunScript(0, 101), 1);  // held while it runs
    EXPECT_EQ(ScriptPosition.pc, pc) << c.op;
  }
}

TEST_F(StageOpTest, QuakeWaitsForItsCountAndStopsOnRequest) {
  // Count 2 of a shake: 24 frames of one tick each hold the script.
  EXPECT_FALSE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nTRANSITION 0, 0\nQUAKE 1, 2, 0", 20));
  EXPECT_TRUE(QuakeWaiting());
  ASSERT_TRUE(Run("QUAKE 1, 2, 0", 30));
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // A count of 0 runs on with the script until QUAKE_STOP.
  ASSERT_TRUE(Run("QUAKE 4, 0, 0", 3));
  EXPECT_EQ(QuakeState.kind, kQuakeFlash);
  ASSERT_TRUE(Run("QUAKE_STOP"));
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // Under EffectSkip nothing starts (and nothing waits); nor does the colour overlay.
  Settings.EffectSkip = 1;
  ASSERT_TRUE(Run("QUAKE 1, 5, 0\nCOLOUR_OVERLAY 16, 128, 0, 255", 3));
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  EXPECT_EQ(ColourOverlay.on, 0u);
  Settings.EffectSkip = 0;
  ASSERT_TRUE(Run("COLOUR_OVERLAY -3, 200, 1, 0x00FF00"));
  EXPECT_EQ(ColourOverlay.on, 1u);
  EXPECT_EQ(ColourOverlay.step, (uint32_t)-3);
  EXPECT_EQ(ColourOverlay.maxAlpha, 200);
  EXPECT_EQ(ColourOverlay.colour, 0x00FF00u);
  ASSERT_TRUE(Run("COLOUR_OVERLAY_OFF"));
  EXPECT_EQ(ColourOverlay.on, 0u);
}

TEST_F(StageOpTest, ZoomOpcodesAndTheirWait) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nSPRITE_LOAD 0, 100, 50, 0, 0, \"cha\"\nSPRITE_ZOOM 0, 200\n"
                  "TRANSITION 0, 0"));
  EXPECT_EQ(StageLayer[1].zoomOn, 1u);
  EXPECT_EQ(SlotSizes[923].width, 80u);  // scaled when the scene was composed
  // A 200 ms animation back to 1: the script waits about ten frames, then the zoom is off.
  EXPECT_FALSE(Run("ZOOM_SET 1, 100, 200\nZOOM_START", 5, 2000));
  EXPECT_TRUE(ZoomAnimationRunning());
  ASSERT_TRUE(Run("", 20, 2100));
  EXPECT_EQ(StageLayer[1].zoomOn, 0u);
  EXPECT_EQ(SlotSurface(923), nullptr);
  // BG_ZOOM below 100 % shows its box and leaves the background unzoomed; a zoom centre and a glide
  // started with the scrolls.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Run("BG_ZOOM 50, 0, 0"));
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(StageLayer[0].zoomOn, 0u);
  EXPECT_EQ(CloseMessagePending(), 0);
  ASSERT_TRUE(Run("ZOOM_CENTRE 500, 400\nZOOM_SET 0, 300, 100\nSCROLL_ZOOM_START", 20, 3000));
  EXPECT_DOUBLE_EQ(StageLayer[0].zoom, 3.0);
  EXPECT_EQ(StageZoom.bgCentreX, 500);
  EXPECT_EQ(StageZoom.bgCentreY, 400);
  // ZOOM_ANCHOR and ZOOM_ORIGIN; layer and sprite numbers outside their records stop the script.
  ASSERT_TRUE(Run("ZOOM_ANCHOR 1\nZOOM_ORIGIN 10, 20"));
  EXPECT_EQ(StageZoom.anchor, 1u);
  EXPECT_EQ(StageZoom.originY, 20);
  for (const char* c : {"SPRITE_ZOOM 3, 150", "ZOOM_SET 4, 150, 100", "ZOOM_SET -1, 150, 100"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Run(c)) << c;
    testing::internal::GetCapturedStderr();
    TakeCloseMessage();
  }
}

TEST_F(StageOpTest, PictureMoveAndPanHoldTheScript) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nPICTURE_LOAD 100, 100, 0, 0, \"panel\"\nPICTURE_RECT 0, 0, 20, 20\n"
                  "TRANSITION 0, 0"));
  EXPECT_FALSE(Run("PICTURE_MOVE 300, 200, 400", 10, 1000));
  EXPECT_TRUE(PictureLayerMoving());
  ASSERT_TRUE(Run("", 20, 1200));
  EXPECT_EQ(PictureLayer.dst.left, 300);
  EXPECT_EQ(PictureLayer.dst.bottom, 220);
  EXPECT_EQ(Shown(300, 200), 0xFFFFFFu);
  EXPECT_EQ(Shown(299, 200), 0xFF0000u);
  ASSERT_TRUE(Run("PICTURE_PAN 30, 20, 100"));
  EXPECT_EQ(PictureLayer.src.left, 30);
  EXPECT_EQ(PictureLayer.src.right, 50);
}

TEST_F(StageOpTest, DisplayReloadRestoresTheEffects) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nSPRITE_LOAD 0, 100, 50, 0, 0, \"cha\"\nSPRITE_ZOOM 0, 150\n"
                  "PICTURE_LOAD 500, 400, 0, 0, \"panel\"\nQUAKE 1, 0, 0\nCOLOUR_OVERLAY 32, 128, 0, 0xFF0000\nTRANSITION 0, 0"));
  // The display re-makes every surface (as at a switch to full screen): the pictures come back from their
  // files, the scene is composed again and the zoomed sprite scaled anew; the effects keep running.
  ReleaseSlotSurfaces();
  EXPECT_EQ(ReloadAllSurfaces(), 1);
  EXPECT_EQ(StageLayer[1].zoomDirty, 0u);
  ASSERT_NE(SlotSurface(923), nullptr);
  EXPECT_EQ(SlotSizes[923].width, 60u);
  EXPECT_EQ(Shown(0, 0), 0xFF0000u);
  EXPECT_EQ(Shown(510, 410), 0xFFFFFFu);
  EXPECT_EQ(QuakeState.kind, kQuakeShake);
  EXPECT_EQ(ColourOverlay.on, 1u);
  for (uint32_t t = 50000; t < 50064; t += 16) UpdateFrame(16, 0, t);
  EXPECT_NE(GetPixel(SlotSurface(0), 0, 0) & 0xFFFFFF, 0xFF0000u) << "the overlay tints the frame";
}

}  // namespace

namespace {

// The stage opcodes that wait for the scene hide the message window; TRANSITION keeps it while variable 996
// is set, and a quake hides it only when its count is waited for.
TEST_F(StageOpTest, WaitingStageOpcodesHideTheMessageWindow) {
  ASSERT_TRUE(Run("BG_LOAD 0, 0, 0, 0, \"bg1\"\nPICTURE_LOAD 100, 100, 0, 0, \"panel\"\nTRANSITION 0, 0"));
  const struct {
    const char* source;
    uint32_t shownAfter;
  } cases[] = {
      {"TRANSITION 25, 40", 0},
      {"VAR 1, 996, 0, 1\nTRANSITION 25, 40\nVAR 1, 996, 0, 0", 1},
      {"SCROLL_START", 0},
      {"ZOOM_START", 0},
      {"SCROLL_ZOOM_START", 0},
      {"PICTURE_MOVE 120, 100, 40", 0},
      {"PICTURE_PAN 10, 10, 40", 0},
      {"QUAKE 1, 1, 0", 0},
      {"QUAKE 4, 0, 0\nQUAKE_STOP", 1},
  };
  for (const auto& c : cases) {
    MsgWindowSkin.shown = 1;
    // The window hides at once under EffectSkip; a quake under it starts nothing, so it runs without.
    Settings.EffectSkip = c.source[0] == 'Q' ? 0 : 1;
    ASSERT_TRUE(Run(c.source, 60)) << c.source;
    EXPECT_EQ(MsgWindowSkin.shown, c.shownAfter) << c.source;
  }
  Settings.EffectSkip = 0;
  MsgWindowSkin = MsgWindowSkinRecord{};
}

}  // namespace
