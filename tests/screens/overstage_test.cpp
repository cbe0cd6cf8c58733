// The message window over what moves on the stage: the weather, a quake, the colour overlay and an effect
// animation change the frame under a waiting message, and the window's translucent panel and the face icon
// show the changed frame in that same frame; switching the colour overlay off gives the clean window back.
#include <gtest/gtest.h>

#include <functional>

#include "app/framedraw.h"
#include "platform/surface.h"
#include "stage/effects.h"
#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/weather.h"
#include "tests/screens/screens.h"
#include "tests/stage/stagefiles.h"

namespace {

// Points of the frame, with the window at (0, 460): P under the panel, away from the text, the buttons and
// the click-wait icon; F beside the face, where the face's mask is empty and the panel shows.
const int32_t kWindowTop = 460;
const int32_t kPx = 400, kPy = 560, kFx = 60, kFy = 591;

struct OverStage : WindowFolder, ::testing::WithParamInterface<int> {
  void SetUp() override {
    SetUpAt(kTestFormats[GetParam()]);
    ResetWeather();
    ResetScreenEffects();
    ASSERT_TRUE(CreateStageSurfaces());
    ASSERT_TRUE(LoadWeatherSheets());  // the interface art's snow and rain
    // The weather reads the background's size and place when no stencil is loaded.
    ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 800, 600));
    StageLayer[0].src = StageLayer[0].dst = RectLTRB{0, 0, 800, 600};
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "effect.arc").c_str(),
                                 {{"blue.wip", SolidWip(40, 40, 0, 0, 255)}, {"blue.msk", MaskWip(40, 40, 255)}},
                                 &error))
        << error;
    CreateEffectManager();
    ASSERT_NE(Effects, nullptr);
    ASSERT_TRUE(CreateEffect(0, Effects, "blue", 2));
    // The scene: dark on the left half, light on the right, so that a shake moves what lies under P.
    PlatformSurface* scene = SlotSurface((SlotId)TransitionState.shown);
    FillSurface(scene, 0x202020);
    PlatformRect right{400, 0, 800, 600};
    PlatformFillRect(scene, &right, FillPixel(0xE0E0E0));
    Settings.MsgPos[1] = kWindowTop;
    ASSERT_EQ(LoadFaceIcon("face01"), 1);
    Message("\x82\xa0", "Alder");
    RevealAll();
    for (SlotId s : {0, 1, 3}) MarkPadding(SlotSurface(s));
  }
  void TearDown() override {
    ReleaseEffectManager();
    ResetScreenEffects();
    ResetWeather();
    FreeWeatherSheets();
    FreeFaceIcon();
    ResetStage();
    WindowFolder::TearDown();
  }
  static uint32_t At(int32_t x, int32_t y) { return GetPixel(SlotSurface(0), x, y); }
  // Nothing moving over the stage, and a frame with the window rebuilt over the clean scene.
  static void CleanFrame(uint32_t now) {
    ResetWeather();
    ResetScreenEffects();
    StopEffectInstance(0, Effects);
    MsgRecomposeRequest = 1;
    MessageState.textRedraw = 1;
    FaceIconState.composed = 0;
    UpdateFrame(16, 0, now);
  }
};

struct OverStageCase {
  const char* name;
  std::function<void(uint32_t now)> start;  // puts the moving thing where it lands on P in the next frame
};

const OverStageCase kCases[] = {
    {"snow",
     [](uint32_t now) {
       SetWeather(1, 0);
       for (auto& t : WeatherEffectState.lastSpawn) t = now;  // no spawn
       // A flake of plane 0 (falls 4 a frame) landing with its centre on P, without sway ((phase + y) % 480 = 0).
       WeatherEffectState.particles[0][0] = WeatherParticle{1, 960 - (kPy - 7), 0, kPx - 7, kPy - 7 - 4, 0};
     }},
    {"shake", [](uint32_t) { StageQuake(kQuakeShake, 1, 0, 0, 0); }},
    {"colour overlay",
     [](uint32_t) {
       StageColourOverlay(16, 128, 0, 0x0000FF, 0);
       ColourOverlay.alpha = 128;
       ColourOverlay.rising = 0;
     }},
    {"effect", [](uint32_t now) { StartEffectInstance(0, Effects, 1000, 0, kPx - 20, kPy - 20, 1, now); }},
};

TEST_P(OverStage, TheWindowShowsTheChangedFrameUnderItsPanelAndTheFace) {
  const uint8_t* windowMask = MsgWindowSkin.windowMask;
  ASSERT_NE(windowMask, nullptr);
  for (auto [x, y] : {std::pair{kPx, kPy}, std::pair{kFx, kFy}}) {
    uint8_t a = windowMask[(y - kWindowTop) * 800 + x];
    ASSERT_TRUE(a > 0 && a < 255) << x << "," << y;  // part transparent: the frame under it shows
  }
  ASSERT_EQ(FaceIconState.mask[(kFy - kWindowTop - 32) * 100 + (kFx - 12)], 0);
  uint32_t now = 2000;
  CleanFrame(now += 16);
  uint32_t cleanP = At(kPx, kPy), cleanF = At(kFx, kFy);
  for (const OverStageCase& c : kCases) {
    CleanFrame(now += 16);
    ASSERT_EQ(At(kPx, kPy), cleanP) << c.name;
    // The frame with the moving thing under a window that was composed before it.
    now += 16;
    c.start(now);
    UpdateFrame(16, 0, now);
    uint32_t p = At(kPx, kPy);
    EXPECT_NE(p, cleanP) << c.name;
    // The same frame again with the window's rebuild forced gives the same pixel.
    c.start(now);
    MsgRecomposeRequest = 1;
    MessageState.textRedraw = 1;
    UpdateFrame(16, 0, now);
    EXPECT_EQ(At(kPx, kPy), p) << c.name;
  }
  // The colour overlay tints the frame under the face too; switched off, the window and the face are clean.
  CleanFrame(now += 16);
  kCases[2].start(now += 16);
  UpdateFrame(16, 0, now);
  EXPECT_NE(At(kFx, kFy), cleanF);
  StageColourOverlayOff();
  UpdateFrame(16, 0, now += 16);
  EXPECT_EQ(At(kPx, kPy), cleanP);
  EXPECT_EQ(At(kFx, kFy), cleanF);
  for (SlotId s : {0, 1, 3}) EXPECT_TRUE(PaddingIntact(SlotSurface(s))) << s;
}

// When the moving thing stops (the weather switched off, QUAKE_STOP, the overlay off, the effect stopped), the
// next frame composes the window over the clean scene again without anyone asking for it.
TEST_P(OverStage, TheFrameAfterItStopsShowsTheCleanWindow) {
  const std::function<void()> stops[] = {
      [] { SetWeather(0, 0); }, [] { StageQuakeStop(); }, [] { StageColourOverlayOff(); },
      [] { StopEffectInstance(0, Effects); }};
  uint32_t now = 2000;
  CleanFrame(now += 16);
  uint32_t cleanP = At(kPx, kPy);
  for (int i = 0; i < 4; i++) {
    const OverStageCase& c = kCases[i];
    CleanFrame(now += 16);
    c.start(now += 16);
    UpdateFrame(16, 0, now);
    ASSERT_NE(At(kPx, kPy), cleanP) << c.name;
    stops[i]();
    UpdateFrame(16, 0, now += 16);
    EXPECT_EQ(At(kPx, kPy), cleanP) << c.name;
  }
  // A shake that runs out by its count leaves the clean window too.
  CleanFrame(now += 16);
  kCases[1].start(now += 16);
  for (int i = 0; i < 20 && QuakeState.kind != kQuakeOff; i++) UpdateFrame(16, 0, now += 16);
  ASSERT_EQ(QuakeState.kind, kQuakeOff);
  UpdateFrame(16, 0, now += 16);
  EXPECT_EQ(At(kPx, kPy), cleanP);
}

INSTANTIATE_TEST_SUITE_P(Depths, OverStage, ::testing::Range(0, 4), DepthName);

}  // namespace
