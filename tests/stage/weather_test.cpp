// Weather: spawn timing and positions from a fixed seed, the fall and drift rules, the kind changes, the
// sway table, particles drawn over a dark scene and hidden by stencils, sprites and the picture layer at
// every depth, and the ".fil" stencil reader's refusals.
#include <gtest/gtest.h>

#include "app/framedraw.h"
#include "platform/random.h"
#include "stage/effects.h"
#include "stage/overlay.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "stage/weather.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagefiles.h"

namespace {

const uint32_t kDark = 0x202020, kWhite = 0xFFFFFF;

struct WeatherTest : ScriptFolder, ::testing::WithParamInterface<int> {
  TestFormat f;
  void SetUp() override {
    ScriptFolder::SetUp();
    f = kTestFormats[GetParam()];
    SetUpDisplay(f, 1);
    ResetStage();
    ResetWeather();
    ASSERT_TRUE(CreateStageSurfaces());
    std::vector<ArcInputFile> files = {
        {"snow.wip", SolidWip(112, 42, 255, 255, 255)}, {"snow.msk", MaskWip(112, 42, 255)},
        {"rain.wip", SolidWip(4, 88, 255, 255, 255)},   {"rain.msk", MaskWip(4, 88, 255)},
        {"cover.fil", FilFile(800, 600, StencilBits(800, 600, 300, 100, 314, 114))},
        {"half.fil", FilFile(800, 600, StencilBits(800, 600, 307, 0, 800, 600))},
        {"wide.fil", FilFile(1000, 600, StencilBits(1000, 600, 400, 100, 414, 114))},
        {"none.fil", FilFile(800, 600, StencilBits(800, 600, 0, 0, 0, 0))},
    };
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
    ASSERT_TRUE(LoadWeatherSheets());
    ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 800, 600));
    FillSurface(SlotSurface(kSlotBgPicture), kDark);
    StageLayer[0].visible = 1;
    StageLayer[0].src = RectLTRB{0, 0, 800, 600};
    StageLayer[0].dst = RectLTRB{0, 0, 800, 600};
    FillSurface(SlotSurface(0), kDark);
    MarkPadding(SlotSurface(0));
  }
  void TearDown() override {
    ResetWeather();
    FreeWeatherSheets();
    ResetStage();
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  uint32_t Colour(uint32_t fill) {
    CreateSlotSurface(1000, 1, 1);
    FillSurface(SlotSurface(1000), fill);
    uint32_t c = GetPixel(SlotSurface(1000), 0, 0);
    ReleaseSlot(1000);
    return c;
  }
  uint32_t At(int32_t x, int32_t y) { return GetPixel(SlotSurface(0), x, y); }
  // One particle, alone on its plane's first place, that lands at y = 100 without sway after one frame of
  // one tick (speed 0).
  void Particle(int plane, int32_t x, int32_t planeSpeed) {
    WeatherParticle& q = WeatherEffectState.particles[plane][0];
    q = WeatherParticle{1, 380, 0, x, 100 - planeSpeed, 0};  // (380 + 100) mod 480 = 0: no sway
  }
  // A frame at `now` in which no plane spawns.
  void Frame(uint32_t ticks, uint32_t now) {
    for (auto& t : WeatherEffectState.lastSpawn) t = now;
    UpdateWeatherEffect(ticks, now);
  }
  int Active(int plane) {
    int n = 0;
    for (const auto& q : WeatherEffectState.particles[plane]) n += q.active != 0;
    return n;
  }
};

TEST_P(WeatherTest, SwayTableKeepsExactValues) {
  EXPECT_EQ(WeatherSway(0, 40), 4);
  EXPECT_EQ(WeatherSway(0, 120), 8);
  EXPECT_EQ(WeatherSway(0, 200), 4);
  EXPECT_EQ(WeatherSway(0, 280), -4);
  EXPECT_EQ(WeatherSway(0, 360), -8);
  EXPECT_EQ(WeatherSway(0, 440), -4);
  EXPECT_EQ(WeatherSway(0, 0), 0);
  EXPECT_EQ(WeatherSway(0, 240), 0);
  EXPECT_EQ(WeatherSway(1, 40), 3);
  EXPECT_EQ(WeatherSway(2, 40), 2);
  EXPECT_EQ(WeatherSway(0, 20), 2);    // 8 sin(pi / 12) = 2.07
  EXPECT_EQ(WeatherSway(0, 300), -5);  // 8 sin(5 pi / 4) = -5.66, toward zero
  EXPECT_EQ(WeatherSway(0, 480 + 40), 4);
}

TEST_P(WeatherTest, SpawnPositionsFromTheSeedAndTheFall) {
  const int32_t kSnowSpeed[3] = {4, 3, 2}, kRainSpeed[3] = {48, 32, 28};
  for (uint32_t kind : {1u, 2u}) {
    ResetWeather();
    SetWeather((int32_t)kind, 0);
    SeedGameRandom(42);
    UpdateWeatherEffect(1, 1000);  // every plane spawns once
    // The same seed replayed in the order the kinds draw: plane 0, 1, 2.
    SeedGameRandom(42);
    int32_t x[3], y[3], speed[3];
    for (int p = 0; p < 3; p++) {
      x[p] = GameRandom() % 800;
      if (kind == 2) {
        y[p] = -88 - GameRandom() % 44;
      } else {
        y[p] = -7;
        GameRandom();  // the phase
      }
      speed[p] = GameRandom() % 5;
    }
    const int n = 5;
    for (int i = 1; i < n; i++) UpdateWeatherEffect(1, 1000 + i);  // too soon for another spawn
    for (int p = 0; p < 3; p++) {
      ASSERT_EQ(Active(p), 1) << kind;
      const WeatherParticle& q = WeatherEffectState.particles[p][0];
      EXPECT_EQ(q.x, x[p]) << kind << " plane " << p;
      int32_t planeSpeed = kind == 2 ? kRainSpeed[p] : kSnowSpeed[p];
      EXPECT_EQ(q.y, y[p] + n * (speed[p] + planeSpeed)) << kind << " plane " << p;
    }
  }
}

TEST_P(WeatherTest, SpawnIntervalsAndFullPlanes) {
  SetWeather(1, 0);
  UpdateWeatherEffect(1, 1000);
  EXPECT_EQ(Active(0), 1);
  UpdateWeatherEffect(1, 1100);  // 100 ms is not more than the interval
  EXPECT_EQ(Active(0), 1);
  UpdateWeatherEffect(1, 1101);
  EXPECT_EQ(Active(0), 2);
  // Row 1 of the intervals: 60 ms.
  SetWeather(1, 1);
  UpdateWeatherEffect(1, 1162);
  EXPECT_EQ(Active(0), 3);
  // A full plane spawns nothing.
  for (auto& q : WeatherEffectState.particles[0]) q = WeatherParticle{1, 0, 0, 10, -100000, 0};
  UpdateWeatherEffect(1, 5000);
  EXPECT_EQ(Active(0), 100);
  EXPECT_EQ(WeatherEffectState.lastSpawn[0], 5000u);
}

TEST_P(WeatherTest, FallDriftAndEnd) {
  SetWeather(1, 0);
  WeatherEffectState.particles[0][0] = WeatherParticle{1, 0, 4, 100, 50, 0};
  WeatherEffectState.particles[0][1] = WeatherParticle{1, 0, 4, 100, 590, 0};
  Frame(2, 1000);
  EXPECT_EQ(WeatherEffectState.particles[0][0].y, 62);  // 4 x 2 + 4
  EXPECT_EQ(WeatherEffectState.particles[0][1].active, 0u);
  // Big snow drifting left and right moves 2 px a frame, whatever the ticks.
  for (int32_t kind : {4, 5}) {
    SetWeather(kind, 0);
    WeatherEffectState.particles[1][0] = WeatherParticle{1, 0, 0, 100, 50, 0};
    Frame(6, 2000);
    EXPECT_EQ(WeatherEffectState.particles[1][0].x, kind == 4 ? 98 : 102);
    EXPECT_EQ(WeatherEffectState.particles[1][0].y, 56);
  }
}

TEST_P(WeatherTest, KindChangesClearOrKeepParticles) {
  struct Case {
    int32_t from, to;
    int on;
    int kept;
  } cases[] = {{3, 5, 1, 1}, {4, 3, 1, 1}, {1, 2, 1, 0}, {1, 3, 1, 0}, {5, 1, 1, 0}, {1, 1, 1, 1}, {1, 2, 0, 1}};
  for (const Case& c : cases) {
    ResetWeather();
    SetWeather(c.from, 0);
    WeatherEffectState.on = (uint32_t)c.on;
    WeatherEffectState.particles[2][7].active = 1;
    SetWeather(c.to, 1);
    EXPECT_EQ(WeatherEffectState.particles[2][7].active, (uint32_t)c.kept) << c.from << " -> " << c.to;
    EXPECT_EQ(WeatherEffectState.kind, (uint32_t)c.to);
    EXPECT_EQ(WeatherEffectState.param, 1u);
  }
  SetWeather(0, 0);
  EXPECT_EQ(WeatherEffectState.on, 0u);
}

TEST_P(WeatherTest, SnowDrawsWhiteOverTheDarkScene) {
  uint32_t white = Colour(kWhite), dark = Colour(kDark);
  SetWeather(1, 0);
  Particle(0, 300, 4);
  Frame(1, 1000);
  EXPECT_EQ(At(307, 107), white);
  EXPECT_EQ(At(300, 100), white);
  EXPECT_EQ(At(313, 113), white);
  EXPECT_EQ(At(299, 107), dark);
  EXPECT_EQ(At(314, 107), dark);
  EXPECT_EQ(At(307, 99), dark);
  EXPECT_EQ(At(307, 114), dark);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
  // Rain: a 1 x 88 streak, blended through its mask without adding.
  FillSurface(SlotSurface(0), kDark);
  SetWeather(2, 0);
  WeatherEffectState.particles[1][0] = WeatherParticle{1, 0, 0, 500, 100 - 32, 0};
  Frame(1, 2000);
  EXPECT_EQ(At(500, 100), white);
  EXPECT_EQ(At(500, 187), white);
  EXPECT_EQ(At(500, 188), dark);
  EXPECT_EQ(At(501, 150), dark);
  // A flake at the edge is clipped without touching anything outside the frame.
  FillSurface(SlotSurface(0), kDark);
  SetWeather(1, 0);
  WeatherEffectState.particles[0][0] = WeatherParticle{1, 380, 0, 793, 96, 0};
  Frame(1, 3000);
  EXPECT_EQ(At(799, 107), white);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
}

TEST_P(WeatherTest, StencilHidesParticles) {
  uint32_t white = Colour(kWhite), dark = Colour(kDark);
  SetWeather(1, 0);
  ASSERT_TRUE(LoadFilMask("CHIP.ARC", "cover"));
  EXPECT_STREQ(WeatherEffectState.stencilName, "cover");
  EXPECT_EQ(WeatherEffectState.stencilPitch, 100u);
  Particle(0, 300, 4);
  Frame(1, 1000);
  EXPECT_EQ(At(307, 107), dark);
  EXPECT_EQ(At(300, 100), dark);
  // Half of it hidden.
  ASSERT_TRUE(LoadFilMask("CHIP.ARC", "half"));
  Particle(0, 300, 4);
  Frame(1, 2000);
  EXPECT_EQ(At(306, 107), white);
  EXPECT_EQ(At(307, 107), dark);
  // The stencil is in background coordinates: it scrolls with the background.
  FillSurface(SlotSurface(0), kDark);
  ASSERT_TRUE(CreateSlotSurface(kSlotBgPicture, 1000, 600));
  StageLayer[0].src = RectLTRB{100, 0, 900, 600};
  ASSERT_TRUE(LoadFilMask("CHIP.ARC", "wide"));
  Particle(0, 300, 4);
  Frame(1, 3000);
  EXPECT_EQ(At(307, 107), dark);
  FreeFilMask();
  EXPECT_EQ(WeatherStencil.bits, nullptr);
  EXPECT_EQ(WeatherEffectState.stencilName[0], 0);
  Particle(0, 300, 4);
  Frame(1, 4000);
  EXPECT_EQ(At(307, 107), white);
}

TEST_P(WeatherTest, SpritesAndThePictureLayerStandInFront) {
  uint32_t white = Colour(kWhite), dark = Colour(kDark);
  // Sprite layer 1 over the whole screen with a full mask.
  uint8_t* mask = (uint8_t*)malloc(800 * 600);
  memset(mask, 255, 800 * 600);
  StageLayerMasks[1] = StageLayerMask{mask, mask, 800, 600};
  StageLayer[1].visible = 1;
  StageLayer[1].dst = RectLTRB{0, 0, 800, 600};
  SetWeather(1, 0);
  Particle(0, 300, 4);  // plane 0 without a stencil passes in front of the sprites
  Particle(1, 500, 3);
  Frame(1, 1000);
  EXPECT_EQ(At(307, 107), white);
  EXPECT_EQ(At(507, 107), dark);
  // With a stencil every plane goes behind the sprites.
  ASSERT_TRUE(LoadFilMask("CHIP.ARC", "none"));
  FillSurface(SlotSurface(0), kDark);
  Particle(0, 300, 4);
  Frame(1, 2000);
  EXPECT_EQ(At(307, 107), dark);
  FreeFilMask();
  // The picture layer hides every plane inside its rectangle.
  StageLayer[1].visible = 0;
  PictureLayer.visible = 1;
  PictureLayer.dst = RectLTRB{305, 0, 400, 600};
  FillSurface(SlotSurface(0), kDark);
  Particle(0, 300, 4);
  Frame(1, 3000);
  EXPECT_EQ(At(304, 107), white);
  EXPECT_EQ(At(305, 107), dark);
  EXPECT_TRUE(PaddingIntact(SlotSurface(0)));
}

TEST_P(WeatherTest, NothingDrawnWithoutSheetsOrWhileOff) {
  uint32_t dark = Colour(kDark);
  SetWeather(1, 0);
  Particle(0, 300, 4);
  WeatherEffectState.on = 0;
  Frame(1, 1000);
  EXPECT_EQ(At(307, 107), dark);
  EXPECT_EQ(WeatherEffectState.particles[0][0].y, 96);  // nothing moves either
  WeatherEffectState.on = 1;
  FreeWeatherSheets();
  Frame(1, 2000);
  EXPECT_EQ(At(307, 107), dark);
  EXPECT_EQ(WeatherEffectState.particles[0][0].y, 100);
  // A kind outside 1..5 and a parameter outside 0..1 draw and index nothing.
  SetWeather(9, 7);
  UpdateWeatherEffect(1, 5000);
  SetWeather(1, 7);
  UpdateWeatherEffect(1, 6000);  // the change of kind cleared the plane: one new flake
  EXPECT_EQ(Active(0), 1);
}

TEST_P(WeatherTest, StencilFilesRefused) {
  WriteBytes(dir / "good.fil", FilFile(16, 4, std::vector<unsigned char>(8, 0xF0)));
  std::vector<unsigned char> cut = FilFile(16, 4, std::vector<unsigned char>(8, 0xF0));
  cut.pop_back();
  std::vector<unsigned char> noEnd = FilFile(16, 4, std::vector<unsigned char>(8, 0xF0));
  noEnd[8] = (unsigned char)(noEnd[8] - 3);  // the packed size stops before the end marker
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"zerow", FilFile(0, 4, {})},
      {"zeroh", FilFile(16, 0, {})},
      {"huge", FilFile(9000, 4, std::vector<unsigned char>(1125 * 4, 0))},
      {"wrap", FilFile(0xFFFFFFF9u, 0xFFFFFFFFu, {})},
      {"short", FilFile(16, 4, std::vector<unsigned char>(6, 0xFF))},   // cut short: 6 of 8 bytes
      {"long", FilFile(16, 4, std::vector<unsigned char>(10, 0xFF))},   // more than the stencil holds
      {"cut", cut},                                                      // the stream runs past the file
      {"noend", noEnd},
      {"header", {16, 0, 0, 0, 4, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadFilMask(nullptr, (dir / "good").c_str()));
    EXPECT_NE(WeatherStencil.bits, nullptr);
    WriteBytes(dir / (std::string(c.name) + ".fil"), c.bytes);
    EXPECT_FALSE(LoadFilMask(nullptr, (dir / c.name).c_str())) << c.name;
    EXPECT_EQ(WeatherStencil.bits, nullptr) << c.name;
    EXPECT_EQ(WeatherEffectState.stencilWidth, 0u) << c.name;
    EXPECT_EQ(WeatherEffectState.stencilName[0], 0) << c.name;
  }
  EXPECT_FALSE(LoadFilMask(nullptr, (dir / "absent").c_str()));
  EXPECT_FALSE(LoadFilMask("CHIP.ARC", "ninechars"));  // longer than an archive entry's base name
  EXPECT_FALSE(LoadFilMask("CHIP.ARC", ""));
}

TEST_P(WeatherTest, OpcodesAndTheFrameUpdate) {
  uint32_t white = Colour(kWhite);
  WriteLoose("START", "FIL_LOAD \"absent\"\nWEATHER 1, 0\nFIL_LOAD \"none\"\nFIL_FREE\nVAR 1, 1, 0, 1\nWAIT\nEND");
  ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScript(0, 1000), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("absent.fil"), std::string::npos);  // the box names the file and play goes on
  EXPECT_EQ(ScriptVariables[1], 1);
  EXPECT_EQ(CloseMessagePending(), 0);
  EXPECT_EQ(WeatherEffectState.on, 1u);
  EXPECT_EQ(WeatherStencil.bits, nullptr);
  // The frame update draws the weather over the copied scene.
  TransitionState.shown = 7;
  FillSurface(SlotSurface(7), kDark);
  for (auto& t : WeatherEffectState.lastSpawn) t = 2000;
  Particle(0, 300, 4);
  UpdateFrame(16, 0, 2000);
  EXPECT_EQ(At(307, 107), white);
  EXPECT_EQ(GetPixel(SlotSurface(7), 307, 107), Colour(kDark));  // the scene itself is untouched
}

TEST_P(WeatherTest, FrameOrderWeatherThenEffectsThenTheOverlay) {
  // A flake, an effect frame and the overlay picture over the same pixels: each later one covers the former.
  std::string error;
  ASSERT_TRUE(WriteArchiveFile((dir / "effect.arc").c_str(),
                               {{"blue.wip", SolidWip(40, 40, 0, 0, 255)}, {"blue.msk", MaskWip(40, 40, 255)}},
                               &error))
      << error;
  ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(),
                               {{"snow.wip", SolidWip(112, 42, 255, 255, 255)}, {"snow.msk", MaskWip(112, 42, 255)},
                                {"rain.wip", SolidWip(4, 88, 255, 255, 255)}, {"rain.msk", MaskWip(4, 88, 255)},
                                {"red.wip", SolidWip(10, 10, 255, 0, 0)}, {"red.msk", MaskWip(10, 10, 255)}},
                               &error))
      << error;
  CreateEffectManager();
  ASSERT_TRUE(CreateEffect(0, Effects, "blue", 2));
  StartEffectInstance(0, Effects, 1000, 0, 290, 90, 1, 1000);
  ASSERT_TRUE(LoadOverlayImage(305, 105, "red"));
  TransitionState.shown = 7;
  FillSurface(SlotSurface(7), kDark);
  SetWeather(1, 0);
  for (auto& t : WeatherEffectState.lastSpawn) t = 1000;
  Particle(0, 300, 4);   // 300..313 x 100..113
  Particle(1, 500, 3);   // alone at 500
  UpdateFrame(16, 0, 1000);
  EXPECT_EQ(At(507, 107), Colour(kWhite));
  EXPECT_EQ(At(301, 101), GetPixel(SlotSurface(926), 0, 0));             // the effect over the flake
  EXPECT_EQ(At(307, 107), GetPixel(SlotSurface(kSlotOverlayImage), 0, 0));  // the overlay over both
  ReleaseEffectManager();
  ResetOverlayImage();
}

INSTANTIATE_TEST_SUITE_P(Depths, WeatherTest, ::testing::Range(0, 4), DepthName);

}  // namespace
