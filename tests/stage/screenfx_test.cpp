// The effects over the frame surface at every display depth: the shake's crop and rescale step by step and
// its counts, the waves' shifted rows and columns with their amplitude's rise and fall, the flash's
// periods, and the colour overlay's pixels and alpha (which turns at 0 whatever its step).
#include <gtest/gtest.h>

#include "stage/screenfx.h"
#include "stage/stage.h"
#include "stage/special.h"
#include "tests/display/pixeltest.h"

namespace {

const uint32_t kWhite = 0xFFFFFF, kGrey = 0x808080, kRed = 0x0000FF, kDeep = 0xA06030;

struct ScreenFxTest : ::testing::TestWithParam<int> {
  TestFormat f;
  void SetUp() override {
    f = kTestFormats[GetParam()];
    SetUpDisplay(f, 0);
    ResetStage();
    ASSERT_TRUE(CreateStageSurfaces());
  }
  void TearDown() override {
    ResetStage();
    TearDownDisplay();
  }
  PlatformSurface* Frame() { return SlotSurface(0); }
  uint32_t At(int32_t x, int32_t y) { return GetPixel(Frame(), x, y); }
  // The frame as the scene leaves it before the effects: black with a white column at x = 400 and a white
  // row at y = 300 (the frame update copies the scene anew every frame).
  void Cross() {
    FillSurface(Frame(), 0);
    RectLTRB column{400, 0, 401, 600}, row{0, 300, 800, 301};
    FillSlotRect(0, kWhite, &column);
    FillSlotRect(0, kWhite, &row);
    MarkPadding(Frame());
  }
  void Solid(uint32_t fill) {
    FillSurface(Frame(), fill);
    MarkPadding(Frame());
  }
};

TEST_P(ScreenFxTest, ShakeCropsAndRescalesByTheTable) {
  const uint32_t white = FillPixel(kWhite), black = FillPixel(0);
  ASSERT_EQ(StageQuake(kQuakeShake, 2, 0, 0, 0), 1);  // a count: the script waits
  // Where the white column and row land at each step: step 0 crops 8 pixels at the right and bottom and
  // stretches back (column 400 -> 405, row 300 -> 305), step 1 crops 16, step 3 crops 8 at the left and top.
  struct Step {
    int32_t step, x, y;
  } steps[] = {{0, 405, 305}, {1, 409, 309}, {2, 400, 300}, {3, 396, 296}, {4, 392, 292}};
  for (const Step& s : steps) {
    ASSERT_EQ(QuakeState.step, s.step);
    Cross();
    StepScreenEffects(1);
    EXPECT_EQ(At(s.x, 100), white) << f.name << " step " << s.step;
    EXPECT_EQ(At(s.x - 1, 100), black) << f.name << " step " << s.step;
    EXPECT_EQ(At(s.x + 1, 100), black) << f.name << " step " << s.step;
    EXPECT_EQ(At(100, s.y), white) << f.name << " step " << s.step;
    EXPECT_EQ(At(100, s.y + 1), black) << f.name << " step " << s.step;
    EXPECT_TRUE(PaddingIntact(Frame()));
  }
  EXPECT_EQ(SlotSurface(kSlotWork), nullptr) << "the work slot is released";
  // Count 2 at one tick a frame: 24 frames, then the quake ends.
  for (int frame = 6; frame <= 24; frame++) {
    EXPECT_TRUE(QuakeWaiting()) << frame;
    StepScreenEffects(1);
  }
  EXPECT_FALSE(QuakeWaiting());
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // Six ticks a frame: two frames a round.
  StageQuake(kQuakeShake, 2, 0, 0, 0);
  for (int frame = 0; frame < 4; frame++) StepScreenEffects(6);
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // A count of 0 shakes until stopped.
  EXPECT_EQ(StageQuake(kQuakeShake, 0, 0, 0, 0), 0);
  for (int frame = 0; frame < 100; frame++) StepScreenEffects(3);
  EXPECT_EQ(QuakeState.kind, kQuakeShake);
  EXPECT_FALSE(QuakeWaiting());
  StageQuakeStop();
  Cross();
  StepScreenEffects(1);
  EXPECT_EQ(At(400, 100), white) << "stopped: the frame is left alone";
}

TEST_P(ScreenFxTest, RowWaveRisesRunsItsPhaseAndFades) {
  const uint32_t white = FillPixel(kWhite), black = FillPixel(0);
  ASSERT_EQ(StageQuake(kQuakeRowWave, 1, 16, 0, 0), 1);
  // Frame 1: amplitude 8, phase 0. Row 150 is shifted by sin(pi/2) * 8 = 8 (crop 8 at the left: the column
  // lands at 396), row 450 by -8 (at 405), row 0 not at all.
  Cross();
  StepScreenEffects(1);
  EXPECT_EQ(QuakeState.amplitude, 8);
  EXPECT_EQ(At(396, 150), white) << f.name;
  EXPECT_EQ(At(400, 150), black) << f.name;
  EXPECT_EQ(At(405, 450), white) << f.name;
  EXPECT_EQ(At(400, 0), white) << f.name;
  EXPECT_TRUE(PaddingIntact(Frame()));
  // Frame 2: amplitude 16, phase 4: row 146 is the one shifted by the whole amplitude.
  Cross();
  StepScreenEffects(1);
  EXPECT_EQ(QuakeState.amplitude, 16);
  EXPECT_EQ(At(392, 146), white) << f.name;
  // The phase reaches 600 at frame 150: the count ends there, the amplitude falls 8 a tick, and it ends.
  // The fade-out no longer holds the script, and the player may still stop it.
  int frame = 2;
  while (QuakeWaiting() && frame < 1000) StepScreenEffects(1), frame++;
  EXPECT_EQ(frame, 150);
  EXPECT_EQ(QuakeState.kind, kQuakeRowWave);
  EXPECT_TRUE(QuakeStoppableByPlayer());
  StepScreenEffects(1);
  EXPECT_EQ(QuakeState.amplitude, 8);
  StepScreenEffects(1);
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
}

TEST_P(ScreenFxTest, ColumnWaveAndEndlessWaves) {
  const uint32_t white = FillPixel(kWhite);
  // A count of 0 or below from the script waves until stopped (0 is not the fade-out); the count stays as
  // given, so the player's stop goes by it all along.
  for (int32_t count : {0, -1}) {
    EXPECT_EQ(StageQuake(kQuakeColumnWave, count, 8, 0, 0), 0);
    Cross();
    StepScreenEffects(1);
    // Column 200: sin(pi/2) * 8: its top 8 rows are cropped, the row at 300 lands at 296.
    EXPECT_EQ(At(200, 296), white) << f.name;
    EXPECT_EQ(At(600, 305), white) << f.name;  // column 600: shifted by -8
    for (int frame = 0; frame < 2000; frame++) StepScreenEffects(6);
    EXPECT_EQ(QuakeState.kind, kQuakeColumnWave);
    EXPECT_EQ(QuakeState.count, count);
    EXPECT_EQ(QuakeState.amplitude, 8);
    EXPECT_LT(QuakeState.step, 2400) << "an endless phase wraps";
    EXPECT_FALSE(QuakeWaiting());
    EXPECT_EQ(QuakeStoppableByPlayer(), count == 0);
  }
}

TEST_P(ScreenFxTest, WaveOfAmplitudeZeroCopiesEveryLine) {
  std::mt19937 rng(5);
  PlatformSurface* src = RandomSlot(5, 800, 600, rng);
  PlatformSurface* dst = RandomSlot(6, 800, 600, rng);
  ASSERT_TRUE(src && dst);
  for (int direction : {kWaveRows, kWaveColumns}) {
    ASSERT_EQ(DrawWaveDistort(6, 5, direction, 0, 37), 1);
    for (int32_t y = 0; y < 600; y += 7)
      for (int32_t x = 0; x < 800; x += 3) ASSERT_EQ(GetPixel(dst, x, y), GetPixel(src, x, y)) << x << "," << y;
    EXPECT_TRUE(PaddingIntact(dst));
  }
  EXPECT_EQ(DrawWaveDistort(6, 99, kWaveRows, 8, 0), 0);  // a missing slot
}

TEST_P(ScreenFxTest, FlashPeriods) {
  // The flash complements every byte of the frame, the bits outside the channels too.
  const uint32_t all = f.depth == 16 ? 0xFFFFu : f.depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
  const uint32_t deep = FillPixel(kDeep), inverted = deep ^ all;
  ASSERT_EQ(StageQuake(kQuakeFlash, 3, 0, 0, 0), 1);
  // Count 3: inverted, normal, inverted, 4 ticks each, then the end.
  for (int frame = 0; frame < 12; frame++) {
    Solid(kDeep);
    StepScreenEffects(1);
    EXPECT_EQ(At(123, 456), (frame / 4) % 2 == 0 ? inverted : deep) << f.name << " frame " << frame;
    EXPECT_TRUE(PaddingIntact(Frame()));
  }
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // A count of 0 flashes until stopped: normal, inverted, normal, ...; a count of -1 the other way round.
  // The count stays as given, so the player's stop goes by it all along.
  for (int32_t count : {0, -1}) {
    ASSERT_EQ(StageQuake(kQuakeFlash, count, 0, 0, 0), 0);
    for (int frame = 0; frame < 40; frame++) {
      Solid(kDeep);
      StepScreenEffects(2);
      EXPECT_EQ(At(0, 0), ((frame / 2) % 2 == 0) == (count == 0) ? deep : inverted)
          << f.name << " count " << count << " frame " << frame;
      ASSERT_EQ(QuakeState.count, count);
    }
    EXPECT_EQ(QuakeState.kind, kQuakeFlash);
    EXPECT_FALSE(QuakeWaiting());
    EXPECT_EQ(QuakeStoppableByPlayer(), count == 0);
  }
}

TEST_P(ScreenFxTest, ColourOverlayPulses) {
  const uint32_t grey = FillPixel(kGrey), red = FillPixel(kRed);
  for (int additive : {0, 1}) {
    StageColourOverlay(16, 128, additive, kRed, 0);
    // Started falling at 0: the first frame turns it around, then it rises 16 a frame to 128 and falls back.
    const uint32_t drawn[] = {0, 0, 16, 32, 48, 64, 80, 96, 112, 128, 112, 96};
    for (uint32_t a : drawn) {
      Solid(kGrey);
      StepScreenEffects(1);
      EXPECT_EQ(At(700, 500), MixPixels(f, grey, red, a, additive)) << f.name << " alpha " << a;
      EXPECT_TRUE(PaddingIntact(Frame()));
    }
  }
  // From 0 rising: 128 after 8 frames, 0 again after 16.
  ColourOverlay.alpha = 0;
  ColourOverlay.rising = 1;
  for (int i = 0; i < 8; i++) StepScreenEffects(1);
  EXPECT_EQ(ColourOverlay.alpha, 128u);
  for (int i = 0; i < 8; i++) StepScreenEffects(1);
  EXPECT_EQ(ColourOverlay.alpha, 0u);
  // A step that does not divide the maximum still turns at 0 (it never wraps below it).
  StageColourOverlay(30, 100, 0, kRed, 0);
  int zeros = 0;
  for (int i = 0; i < 50; i++) {
    StepScreenEffects(1);
    EXPECT_LE(ColourOverlay.alpha, 100u);
    zeros += ColourOverlay.alpha == 0;
  }
  EXPECT_GE(zeros, 5);
  // Off: the frame is left alone; under EffectSkip the overlay does not start.
  StageColourOverlayOff();
  Solid(kGrey);
  StepScreenEffects(1);
  EXPECT_EQ(At(700, 500), grey);
  StageColourOverlay(16, 128, 0, kRed, 1);
  EXPECT_EQ(ColourOverlay.on, 0u);
}

TEST_P(ScreenFxTest, SkipRules) {
  // Skipping or EffectSkip: nothing starts, the opcode yields once.
  EXPECT_EQ(StageQuake(kQuakeShake, 3, 0, 1, 0), 1);
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  EXPECT_EQ(StageQuake(kQuakeShake, 3, 0, 0, 1), 1);
  EXPECT_EQ(QuakeState.kind, kQuakeOff);
  // A kind outside the four starts nothing and holds nothing.
  EXPECT_EQ(StageQuake(9, 3, 0, 0, 0), 0);
  EXPECT_FALSE(QuakeWaiting());
  // Values no script gives (a save file's) are kept in range: nothing overflows.
  QuakeState = QuakeStateRecord{kQuakeRowWave, 5, 0x7FFFFFF0, -0x7FFFFFFF, 0x7FFFFFFF};
  StepScreenEffects(6);
  EXPECT_LE(QuakeState.amplitude, 32767);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenFxTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kTestFormats[i.param].name); });

}  // namespace
