// Every transition kind of the driver at every depth, on solid scenes (old red, new blue): for each kind a
// table over steps 0, 1, a middle step and the last drawn step, saying which pixels are old and which new,
// or the values at chosen pixels for the blending kinds; pushes and trails driven by a fixed step sequence;
// the turning and waving kinds on patterned scenes against their geometry at chosen pixels; the table
// kernels of kinds 1-21 reached through the table with their steps, maxima and end; the special kernels'
// own edge cases (rotation, wave, pushes).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <tuple>

#include "display/blend.h"
#include "platform/random.h"
#include "stage/special.h"
#include "stage/stage.h"
#include "stage/transition.h"
#include "tests/display/pixeltest.h"
#include "tests/script/fixture.h"
#include "tests/stage/stagescript.h"

namespace {

// Channel values of a pixel as a format stores them.
struct Rgb {
  uint32_t r, g, b;
};

uint32_t Shift(uint32_t mask) { return (uint32_t)__builtin_ctz(mask); }
uint32_t Max(uint32_t mask) { return mask >> Shift(mask); }

uint32_t Pack(const TestFormat& f, Rgb c) {
  return ((c.r << Shift(f.r)) & f.r) | ((c.g << Shift(f.g)) & f.g) | ((c.b << Shift(f.b)) & f.b);
}

Rgb Unpack(const TestFormat& f, uint32_t p) {
  return Rgb{(p & f.r) >> Shift(f.r), (p & f.g) >> Shift(f.g), (p & f.b) >> Shift(f.b)};
}

// The blend's mix and additive rules of one channel, weight 0..256.
uint32_t MixC(uint32_t a, uint32_t b, uint32_t w) { return (uint32_t)((int32_t)a * 256 + ((int32_t)b - (int32_t)a) * (int32_t)w) >> 8; }
Rgb Mix(Rgb a, Rgb b, uint32_t w) { return Rgb{MixC(a.r, b.r, w), MixC(a.g, b.g, w), MixC(a.b, b.b, w)}; }
uint32_t AddC(uint32_t a, uint32_t b, uint32_t w, uint32_t max) { return std::min(a + (b * w >> 8), max); }

// Rule byte of column x: 0 at the left edge, 255 at the right.
uint8_t RuleAt(int32_t x) { return (uint8_t)(x * 256 / 800); }

std::vector<unsigned char> RuleWip() {
  WipFrameData f;
  f.width = 800, f.height = 600;
  f.pixels.resize(800 * 600);
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 800; x++) f.pixels[(size_t)y * 800 + x] = RuleAt(x);
  f.palette.resize(1024);
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(8, {f}, &out, &error)) << error;
  return out;
}

struct KindTest : ScriptFolder {
  TestFormat f{};
  Rgb red{}, blue{}, black{};
  void SetUp() override {
    ScriptFolder::SetUp();
    std::vector<ArcInputFile> files = {{"RULE.MSK", RuleWip()}};
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  }
  void TearDown() override {
    ResetStage();
    TransitionKernels = TransitionKernelTable;
    TearDownDisplay();
    ScriptFolder::TearDown();
  }
  // A display of format `fmt` with the old scene (red) on show, the new one (blue) composed, slot 0 holding
  // the old scene as the frame before the change, and the rule image loaded.
  void Scene(const TestFormat& fmt) {
    f = fmt;
    SetUpDisplay(fmt, 0);
    ResetStage();
    ASSERT_TRUE(CreateStageSurfaces());
    red = Rgb{Max(f.r), 0, 0}, blue = Rgb{0, 0, Max(f.b)}, black = Rgb{0, 0, 0};
    PlatformFillRect(SlotSurface(kSceneSlotA), nullptr, Pack(f, red));
    PlatformFillRect(SlotSurface(kSceneSlotB), nullptr, Pack(f, blue));
    PlatformFillRect(SlotSurface(0), nullptr, Pack(f, red));
    ASSERT_TRUE(LoadRuleImage("rule"));
  }
  // Runs the transition of `kind` (1000 ms per step) to draw exactly `step`; 1 while it still runs.
  int DrawStep(uint32_t kind, int32_t step) {
    if (!TransitionRunning()) StartTransition(kind, 1000 * TransitionMaxStep(kind), 0);
    DrawTransition((uint32_t)step * 1000 + 1);
    return TransitionRunning();
  }
  Rgb At(int32_t x, int32_t y) { return Unpack(f, GetPixel(SlotSurface(0), x, y)); }
};

#define EXPECT_RGB(got, want, what)                                                                     \
  do {                                                                                                  \
    Rgb g_ = (got), w_ = (want);                                                                        \
    EXPECT_TRUE(g_.r == w_.r && g_.g == w_.g && g_.b == w_.b)                                           \
        << f.name << " " << what << ": got " << g_.r << "," << g_.g << "," << g_.b << " want " << w_.r \
        << "," << w_.g << "," << w_.b;                                                                  \
  } while (0)

TEST_F(KindTest, RuleCutsShowNewWhereTheRuleIsPassed) {
  for (const TestFormat& fmt : kTestFormats) {
    for (uint32_t kind : {23u, 24u}) {
      Scene(fmt);
      for (int32_t step : {0, 1, 128, 254, 255}) {
        ASSERT_TRUE(DrawStep(kind, step)) << kind << " " << step;
        for (int32_t x : {0, 3, 4, 399, 400, 401, 795, 796, 799}) {
          int r = RuleAt(x);
          int isNew = kind == 23 ? r < step : r > 255 - step;
          EXPECT_RGB(At(x, 300), isNew ? blue : red, "kind " << kind << " step " << step << " x " << x);
        }
      }
      EXPECT_FALSE(DrawStep(kind, 256));  // past 255: the flip
      EXPECT_EQ(TransitionState.shown, (uint32_t)kSceneSlotB);
    }
  }
}

TEST_F(KindTest, FadesAndSoftRulesBlendAtChosenPixels) {
  for (const TestFormat& fmt : kTestFormats) {
    for (uint32_t kind : {25u, 26u, 27u, 42u}) {
      Scene(fmt);
      uint32_t max = TransitionMaxStep(kind);
      for (int32_t step : {0, 1, (int32_t)max / 2, (int32_t)max - 1, (int32_t)max}) {
        ASSERT_TRUE(DrawStep(kind, step)) << kind << " " << step;
        for (int32_t x : {0, 200, 600, 799}) {
          uint32_t w = (uint32_t)step;
          if (kind == 27 || kind == 42) {
            int32_t a = std::clamp(step - RuleAt(x), 0, 255);
            w = a ? (uint32_t)a + 1 : 0;
          }
          Rgb want = kind == 26 || kind == 27
                         ? Rgb{red.r, 0, AddC(0, blue.b, w, Max(f.b))}  // added over the old scene
                         : Mix(red, blue, w);
          EXPECT_RGB(At(x, 100), want, "kind " << kind << " step " << step << " x " << x);
        }
      }
      EXPECT_FALSE(DrawStep(kind, (int32_t)max + 1));
    }
  }
}

TEST_F(KindTest, ZoomFadeAccumulatesOverThePreviousFrame) {
  for (const TestFormat& fmt : kTestFormats) {
    Scene(fmt);
    Rgb frame = red;  // slot 0 before the change
    for (int32_t step : {0, 1, 16, 31, 32}) {
      ASSERT_TRUE(DrawStep(22, step));
      if (step > 0) {  // step 0 zooms an empty rectangle: nothing is drawn
        uint32_t d = 32 - (uint32_t)step;
        Rgb work = Mix(blue, red, 8 * d);
        frame = Mix(frame, work, 256 - 8 * d);
      }
      for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
        EXPECT_RGB(At(x, y), frame, "step " << step << " at " << x << "," << y);
    }
    EXPECT_RGB(At(5, 5), blue, "the last step shows the new scene whole");
    EXPECT_FALSE(DrawStep(22, 33));
    EXPECT_EQ(SlotSurface(kSlotWork), nullptr);  // the work slot goes with the end
  }
}

TEST_F(KindTest, ZoomRulesBlendThroughTheRuleImage) {
  for (const TestFormat& fmt : kTestFormats) {
    for (uint32_t kind : {34u, 35u}) {
      Scene(fmt);
      Rgb frame[2] = {red, red};  // slot 0 at x = 0 (rule 0) and x = 799 (rule 255)
      for (int32_t step : {0, 1, 16, 31, 32}) {
        ASSERT_TRUE(DrawStep(kind, step));
        uint32_t d = kind == 34 ? 32 - (uint32_t)step : (uint32_t)step;
        if (d != 32) {  // the empty zoom draws nothing
          Rgb work = kind == 34 ? Mix(blue, red, 8 * d) : Mix(red, blue, 8 * d);
          frame[0] = work;                              // rule 0: the work picture at once
          frame[1] = Mix(work, frame[1], 255 + 1);      // rule 255: the previous frame lingers
        }
        EXPECT_RGB(At(0, 300), frame[0], "kind " << kind << " step " << step << " x 0");
        EXPECT_RGB(At(799, 300), frame[1], "kind " << kind << " step " << step << " x 799");
      }
      if (kind == 34) EXPECT_RGB(At(0, 0), blue, "kind 34 ends on the new picture where the rule is 0");
    }
  }
  // Without a rule image the rule kinds draw nothing; the soft rules keep the last map.
  Scene(kTestFormats[3]);
  FreeRuleImage();
  for (uint32_t kind : {23u, 24u, 34u, 35u}) {
    PlatformFillRect(SlotSurface(0), nullptr, 0x123456);
    ASSERT_TRUE(DrawStep(kind, 10));
    EXPECT_EQ(GetPixel(SlotSurface(0), 400, 300) & 0xFFFFFF, 0x123456u) << kind;
    ResetStage();
  }
  EXPECT_EQ(BuildRuleAlphaMap(100), 0);
  // Rule bytes given directly (tests and benchmarks) take a checked name too.
  std::vector<uint8_t> ramp(800 * 600, 7);
  EXPECT_FALSE(SetRuleImageBytes(ramp.data(), "../x"));
  EXPECT_FALSE(SetRuleImageBytes(ramp.data(), "twelve_chars"));
  ASSERT_TRUE(SetRuleImageBytes(ramp.data(), "ramp"));
  ASSERT_TRUE(BuildRuleAlphaMap(100));
  EXPECT_EQ(RuleAlphaMap[0], 93);
  EXPECT_EQ(RuleAlphaMap[800 * 600 - 1], 93);
}

TEST_F(KindTest, PushesSlideTheNewSceneInWithATrail) {
  struct Case {
    uint32_t kind;
    int vertical;
    int fromEnd;  // the new scene enters from the bottom or right (1) or the top or left (0)
  } cases[] = {{28, 1, 1}, {29, 1, 0}, {30, 0, 1}, {31, 0, 0}};
  for (const TestFormat& fmt : kTestFormats) {
    for (const Case& c : cases) {
      Scene(fmt);
      int32_t size = c.vertical ? 600 : 800;
      std::vector<int32_t> lines = {0, 1, size / 2 - 1, size / 2, size / 2 + 1, size - 2, size - 1};
      std::vector<Rgb> frame(lines.size(), red);
      int32_t before = 0;
      // A fixed step sequence: the trail joins from the second drawn step whose stored step was not 0.
      for (int32_t step : {0, 1, size / 2, size - 1}) {
        ASSERT_TRUE(DrawStep(c.kind, step)) << c.kind << " " << step;
        int32_t edge = c.fromEnd ? size - step : step;  // the new scene covers `step` lines from its side
        uint32_t a = (uint32_t)((double)(step * 1000 + 1) / (1000.0 * size) * 255.0);
        for (size_t i = 0; i < lines.size(); i++) {
          int32_t at = lines[i];
          int inNew = c.fromEnd ? at >= edge : at < edge;
          Rgb px = inNew ? blue : red;
          if (before != 0) px = Mix(px, frame[i], 176);  // the trail toward the previous frame
          frame[i] = Mix(px, red, 255 - std::min(a, 255u));  // the fade-in over the old scene
          EXPECT_RGB(c.vertical ? At(400, at) : At(at, 300), frame[i],
                     "kind " << c.kind << " step " << step << " line " << at);
        }
        before = step;
      }
      EXPECT_NE(SlotSurface(kSlotWork), nullptr);
      EXPECT_FALSE(DrawStep(c.kind, size));  // the maximum itself ends the push
      EXPECT_EQ(SlotSurface(kSlotWork), nullptr);
    }
  }
}

TEST_F(KindTest, RotationsAndTwistsAtEveryDepth) {
  for (const TestFormat& fmt : kTestFormats) {
    Scene(fmt);
    // Kind 32: angle 0 copies the old scene; at 90 degrees the side bands of 100 pixels turn black.
    ASSERT_TRUE(DrawStep(32, 0));
    EXPECT_RGB(At(0, 0), red, "angle 0");
    ASSERT_TRUE(DrawStep(32, 90));
    EXPECT_RGB(At(400, 300), red, "angle 90 middle");
    EXPECT_RGB(At(99, 300), black, "angle 90 left band");
    EXPECT_RGB(At(100, 300), red, "angle 90 inside");
    EXPECT_RGB(At(700, 300), black, "angle 90 right band");
    EXPECT_FALSE(DrawStep(32, 91));
    // Kind 33 turns the other way: 360 - step.
    Scene(fmt);
    ASSERT_TRUE(DrawStep(33, 0));
    EXPECT_RGB(At(799, 599), red, "angle 360");
    ASSERT_TRUE(DrawStep(33, 45));
    EXPECT_RGB(At(0, 0), black, "angle 315 corner");
    // Twists: the middle mixes old toward new by step * 255 / 360.
    for (uint32_t kind : {38u, 39u, 40u, 41u}) {
      Scene(fmt);
      for (int32_t step : {0, 1, 180, 359, 360}) {
        ASSERT_TRUE(DrawStep(kind, step)) << kind;
        uint32_t alpha = (uint32_t)(step * 0.7083333333333334);
        EXPECT_RGB(At(400, 300), Mix(red, blue, alpha), "kind " << kind << " step " << step);
        if (kind >= 40 && step == 180) EXPECT_RGB(At(400, 300), Mix(red, blue, 127), "flat twist middle");
      }
      EXPECT_FALSE(DrawStep(kind, 361));
      EXPECT_EQ(SlotSurface(1015), nullptr);
    }
  }
}

TEST_F(KindTest, WaveFadesAndLineNoise) {
  for (const TestFormat& fmt : kTestFormats) {
    for (uint32_t kind : {36u, 37u}) {
      Scene(fmt);
      int32_t n = kind == 36 ? 600 : 800;
      for (int32_t step : {0, 1, n / 2, n - 1, n}) {
        ASSERT_TRUE(DrawStep(kind, step));
        Rgb want = Mix(red, blue, (uint32_t)(255.0 / n * step));
        for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}, {123, 456}})
          EXPECT_RGB(At(x, y), want, "kind " << kind << " step " << step);
      }
      EXPECT_FALSE(DrawStep(kind, n + 1));
    }
    // Line noise: step 0 draws nothing, amp 1 moves no row, the rest keeps the previous frame where the
    // shifted rows leave gaps.
    Scene(fmt);
    SeedGameRandom(7);
    PlatformFillRect(SlotSurface(0), nullptr, Pack(f, black));
    ASSERT_TRUE(DrawStep(43, 0));
    EXPECT_RGB(At(400, 300), black, "step 0");
    ASSERT_TRUE(DrawStep(43, 1));
    for (int32_t y : {0, 300, 599}) EXPECT_RGB(At(0, y), red, "step 1");
    ASSERT_TRUE(DrawStep(43, 128));
    int gaps = 0;
    for (int32_t y = 0; y < 600; y++) {
      Rgb l = At(0, y), r = At(799, y);
      EXPECT_TRUE((l.b == blue.b && l.r == 0) || l.r == red.r) << y;
      gaps += l.r == red.r || r.r == red.r;
    }
    EXPECT_GT(gaps, 100);  // rows moved by up to 64 pixels leave the old frame at an edge
    ASSERT_TRUE(DrawStep(43, 255));
    for (int32_t y : {0, 300, 599}) EXPECT_RGB(At(799, y), blue, "step 255");
    EXPECT_FALSE(DrawStep(43, 256));
  }
}

// Kinds that turn or wave the scenes, on patterned scenes (every pixel its own value), against the
// geometry worked out here from the definitions at chosen pixels away from the centre: the angles of each
// scene (32/33 turn opposite ways, 39/41 swap the angles of 38/40), the wrap, the mix, and the wave's
// direction, amplitude (rising to the middle step, then falling) and phase.
struct PatternKindTest : KindTest {
  // A scene's pixel at (x, y): a hash of the place, channel bits only.
  uint32_t Patterned(int32_t x, int32_t y, uint32_t seed) const {
    uint32_t v = ((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u) ^ seed;
    v *= 2654435761u;
    return (v ^ v >> 13) & (f.r | f.g | f.b);
  }
  void PatternScenes() {
    for (auto [slot, seed] : {std::pair{kSceneSlotA, 0x1234u}, {kSceneSlotB, 0xBEEFu}}) {
      PlatformSurface* s = SlotSurface(slot);
      for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++) PutPixel(s, x, y, Patterned(x, y, seed));
    }
  }
  uint32_t Old(int32_t x, int32_t y) const { return Patterned(x, y, 0x1234u); }
  uint32_t New(int32_t x, int32_t y) const { return Patterned(x, y, 0xBEEFu); }
  // The 800 x 600 scene `scene` (1 new, 0 old) turned by `angle` degrees about its centre, at (x, y).
  uint32_t Turned(int scene, int32_t angle, int wrap, int32_t x, int32_t y) const {
    double t = angle * 3.141592653589793 / 180.0;
    int32_t c = (int32_t)(std::cos(t) * 1024), sn = (int32_t)(std::sin(t) * 1024);
    int32_t dx = x - 400, dy = y - 300;
    int32_t sx = ((dx * c - dy * sn) >> 10) + 400, sy = ((dx * sn + dy * c) >> 10) + 300;
    if (wrap) {
      sx += sx < 0 ? 800 : 0;
      sx -= sx >= 800 ? 800 : 0;
      sy += sy < 0 ? 600 : 0;
      sy -= sy >= 600 ? 600 : 0;
    }
    if (sx < 0 || sx >= 800 || sy < 0 || sy >= 600) return 0;
    return scene ? New(sx, sy) : Old(sx, sy);
  }
  // Where the wave reads the pixel (x, y) from: rows (0) shift along x, columns (1) along y; the row or
  // column cropped by the offset is stretched back over its length by point sampling.
  static std::pair<int32_t, int32_t> Waved(int direction, int32_t amplitude, int32_t phase, int32_t x, int32_t y) {
    int32_t along = direction == 0 ? x : y, across = direction == 0 ? y : x;
    int32_t len = direction == 0 ? 800 : 600, n = direction == 0 ? 600 : 800;
    int32_t off = (int32_t)(std::sin((phase + across) * (2 * 3.141592653589793 / n)) * amplitude) % len;
    int32_t lo = std::max(off, 0), hi = std::min(len + off, len);
    int32_t from = lo + along * (hi - lo) / len;
    return direction == 0 ? std::pair{from, y} : std::pair{x, from};
  }
};

const std::pair<int32_t, int32_t> kOffCentre[] = {{100, 80}, {650, 120}, {230, 470}, {710, 540}, {420, 333}, {5, 300}};

TEST_F(PatternKindTest, TurnsAndTwistsFollowTheirAngles) {
  for (const TestFormat& fmt : kTestFormats) {
    // Rotations of the old scene without wrap: 32 by the step, 33 by 360 - step.
    for (uint32_t kind : {32u, 33u}) {
      Scene(fmt);
      PatternScenes();
      for (int32_t step : {7, 30, 75}) {
        ASSERT_TRUE(DrawStep(kind, step));
        int32_t angle = kind == 32 ? step : 360 - step;
        for (auto [x, y] : kOffCentre)
          EXPECT_EQ(GetPixel(SlotSurface(0), x, y), Turned(0, angle, 0, x, y))
              << f.name << " kind " << kind << " step " << step << " at " << x << "," << y;
      }
    }
    // Twists: 38/40 turn the old scene by the step and the new one by 360 - step, 39/41 the other way
    // round; 38/39 wrap and wave the rows (amplitude the step up to 180, then 360 - step; phase the step).
    for (uint32_t kind : {38u, 39u, 40u, 41u}) {
      Scene(fmt);
      PatternScenes();
      for (int32_t step : {40, 250}) {
        ASSERT_TRUE(DrawStep(kind, step));
        int reversed = kind == 39 || kind == 41, wrap = kind <= 39;
        int32_t angleOld = reversed ? 360 - step : step, angleNew = reversed ? step : 360 - step;
        uint32_t alpha = (uint32_t)(step * 255 / 360);
        int32_t amplitude = step <= 180 ? step : 360 - step;
        for (auto [x, y] : kOffCentre) {
          auto [wx, wy] = wrap ? Waved(0, amplitude, step, x, y) : std::pair{x, y};
          uint32_t want = MixPixels(fmt, Turned(0, angleOld, wrap, wx, wy), Turned(1, angleNew, wrap, wx, wy), alpha, 0);
          EXPECT_EQ(GetPixel(SlotSurface(0), x, y), want)
              << f.name << " kind " << kind << " step " << step << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(PatternKindTest, WaveFadesWaveTheirAxisByTheStep) {
  for (const TestFormat& fmt : kTestFormats) {
    for (uint32_t kind : {36u, 37u}) {
      Scene(fmt);
      PatternScenes();
      const int32_t n = kind == 36 ? 600 : 800;
      // Before and after the middle step: the amplitude rises with the step, then falls as n - step.
      for (int32_t step : {90, n / 2 + 170}) {
        ASSERT_TRUE(DrawStep(kind, step));
        uint32_t alpha = (uint32_t)(255.0 / n * step);
        int32_t amplitude = step <= n / 2 ? step : n - step;
        for (auto [x, y] : kOffCentre) {
          auto [wx, wy] = Waved(kind == 36 ? 0 : 1, amplitude, step, x, y);
          EXPECT_EQ(GetPixel(SlotSurface(0), x, y), MixPixels(fmt, Old(wx, wy), New(wx, wy), alpha, 0))
              << f.name << " kind " << kind << " step " << step << " at " << x << "," << y;
        }
      }
    }
  }
}

// The zoom in (kind 5) draws nothing at step 0: the first frame is the one shown before the change, the
// overlays it carried included; from step 1 the new scene's centre covers the whole frame.
TEST_F(KindTest, ZoomInKeepsTheFrameBeforeTheChangeAtStepZero) {
  for (const TestFormat& fmt : kTestFormats) {
    Scene(fmt);
    PlatformRect band{0, 460, 800, 600};  // a window drawn over the old scene in the frame before
    PlatformFillRect(SlotSurface(0), &band, Pack(f, Rgb{0, Max(f.g), 0}));
    const std::vector<unsigned char> before = Snapshot(SlotSurface(0));
    ASSERT_TRUE(DrawStep(5, 0));
    EXPECT_TRUE(Snapshot(SlotSurface(0)) == before) << f.name;
    ASSERT_TRUE(DrawStep(5, 1));
    for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}, {10, 500}})
      EXPECT_RGB(At(x, y), blue, "step 1 at " << x << "," << y);
    EXPECT_FALSE(DrawStep(5, 32));
  }
}

// The fake table kernel: records each call.
std::vector<std::tuple<SlotId, SlotId, SlotId, int32_t>> g_calls;
int FakeKernel(SlotId dst, SlotId newScene, SlotId oldScene, int32_t step) {
  g_calls.emplace_back(dst, newScene, oldScene, step);
  return 1;
}

TEST_F(KindTest, TableKindsCallTheirKernelWithTheStepUntilTheMaximum) {
  Scene(kTestFormats[3]);
  TransitionKernelEntry table[kKernelKindCount];
  for (int k = 0; k < kKernelKindCount; k++) table[k] = TransitionKernelEntry{k ? FakeKernel : nullptr, TransitionKernelTable[k].maxStep};
  table[2].kernel = nullptr;  // a kind without a kernel draws nothing
  TransitionKernels = table;
  for (uint32_t kind = 1; kind < (uint32_t)kKernelKindCount; kind++) {
    g_calls.clear();
    uint32_t max = TransitionKernelTable[kind].maxStep;
    for (int32_t step : {0, 1, (int32_t)max / 2, (int32_t)max - 1}) EXPECT_TRUE(DrawStep(kind, step)) << kind;
    EXPECT_FALSE(DrawStep(kind, (int32_t)max)) << kind;  // the maximum itself is never drawn: the flip
    if (kind == 2) {
      EXPECT_TRUE(g_calls.empty());
      continue;
    }
    ASSERT_EQ(g_calls.size(), 4u) << kind;
    for (size_t i = 0; i < 4; i++) {
      auto [dst, n, o, s] = g_calls[i];
      EXPECT_EQ(dst, 0);
      EXPECT_EQ(n, (SlotId)TransitionState.shown);  // the new scene, on show since the flip
      EXPECT_EQ(o, (SlotId)TransitionState.newScene);
      EXPECT_EQ(s, std::vector<int32_t>({0, 1, (int32_t)max / 2, (int32_t)max - 1})[i]);
    }
  }
  // A clock read far past the end (steps beyond 32 bits) ends the change without calling the kernel.
  g_calls.clear();
  StartTransition(7, 1, 0);
  DrawTransition(0x7FFFFFFF);
  EXPECT_FALSE(TransitionRunning());
  EXPECT_TRUE(g_calls.empty());
}

TEST(SpecialKernels, RotationMapsPixelsAboutTheCentre) {
  SetUpDisplay(kTestFormats[3], 0);
  ASSERT_TRUE(CreateSlotSurface(20, 800, 600));
  ASSERT_TRUE(CreateSlotSurface(21, 800, 600));
  PutPixel(SlotSurface(20), 500, 300, 0xFFFFFF);
  ASSERT_TRUE(RotateSurface(21, 20, 90, 0));
  EXPECT_EQ(GetPixel(SlotSurface(21), 400, 200) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(SlotSurface(21), 500, 300) & 0xFFFFFF, 0u);
  // With wrap, a coordinate past the edge comes back from the other side.
  FillSurface(SlotSurface(20), 0x0000FF);
  ASSERT_TRUE(RotateSurface(21, 20, 90, 1));
  EXPECT_EQ(GetPixel(SlotSurface(21), 50, 300) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(RotateSurface(21, 22, 0, 0), 0);  // a missing source
  EXPECT_EQ(RotateSurface(21, 21, 0, 0), 0);  // in place is refused
  // Amplitude 0 copies every row unchanged.
  PutPixel(SlotSurface(20), 3, 4, 0x00FF00);
  ASSERT_TRUE(DrawWaveDistort(21, 20, 0, 0, 17));
  EXPECT_EQ(GetPixel(SlotSurface(21), 3, 4) & 0xFFFFFF, 0x00FF00u);
  ASSERT_TRUE(DrawWaveDistort(21, 20, 1, 0, 17));
  EXPECT_EQ(GetPixel(SlotSurface(21), 3, 4) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(DrawWaveDistort(21, 22, 0, 10, 0), 0);
  // Pushes on the edges: s = 0 copies B, s = W copies A, s beyond W is limited to W.
  ASSERT_TRUE(CreateSlotSurface(22, 800, 600));
  FillSurface(SlotSurface(22), 0x00FF00);
  for (int32_t s : {0, 800, 5000}) {
    ASSERT_TRUE(DrawTransPushHorizontal(s, 21, 22, 20));
    EXPECT_EQ(GetPixel(SlotSurface(21), 0, 599) & 0xFFFFFF, s == 0 ? 0xFF0000u : 0x00FF00u) << s;
    ASSERT_TRUE(DrawTransPushVertical(s, 21, 22, 20));
    EXPECT_EQ(GetPixel(SlotSurface(21), 799, 0) & 0xFFFFFF, s == 0 ? 0xFF0000u : 0x00FF00u) << s;
  }
  TearDownDisplay();
}

TEST(SpecialKernels, WaveEqualsItsRowAndColumnCopies) {
  // The wave against its definition: each row (column) of the source cropped by the sine offset and
  // stretched back by one scaled copy, at every pixel size, on pictures of the stage's size and odd ones.
  for (const TestFormat& fmt : kTestFormats)
    for (auto [w, h] : {std::pair{800, 600}, {130, 70}})
      for (int direction = 0; direction <= 1; direction++)
        for (int32_t amplitude : {0, 17, 300, -50, 2000}) {
          SetUpDisplay(fmt, 1);
          ASSERT_TRUE(CreateSlotSurface(20, w, h));
          ASSERT_TRUE(CreateSlotSurface(21, w, h));
          ASSERT_TRUE(CreateSlotSurface(22, w, h));
          std::mt19937 fill(amplitude + direction);
          PlatformSurface *src = SlotSurface(20), *got = SlotSurface(21), *want = SlotSurface(22);
          for (int32_t i = 0; i < src->pitch * src->height; i++) src->pixels[i] = (unsigned char)fill();
          memset(got->pixels, 0x3C, (size_t)got->pitch * got->height);
          memset(want->pixels, 0x3C, (size_t)want->pitch * want->height);
          ASSERT_TRUE(DrawWaveDistort(21, 20, direction, amplitude, 37));
          int32_t n = direction == 0 ? h : w, len = direction == 0 ? w : h;
          double k = 6.283185307179586 / (double)n;
          for (int32_t i = 0; i < n; i++) {
            int32_t off = (int32_t)(std::sin((37.0 + i) * k) * amplitude) % len;
            int32_t a = off > 0 ? off : 0, b = len + off < len ? len + off : len;
            PlatformRect from = direction == 0 ? PlatformRect{a, i, b, i + 1} : PlatformRect{i, a, i + 1, b};
            PlatformRect to = direction == 0 ? PlatformRect{0, i, w, i + 1} : PlatformRect{i, 0, i + 1, h};
            PlatformBlt(want, &to, src, &from, 0);
          }
          ASSERT_EQ(memcmp(got->pixels, want->pixels, (size_t)got->pitch * got->height), 0)
              << fmt.name << " " << w << "x" << h << " direction " << direction << " amplitude " << amplitude;
        }
  TearDownDisplay();
}

TEST(SpecialKernels, RotationVectorBodyEqualsThePlainBody) {
  // Random pictures of several sizes at 32 bits, every angle class, with and without wrap: the destination
  // bytes (row padding included) are the same with the vector body on and off.
  struct Size {
    int32_t sw, sh, dw, dh;
  } sizes[] = {{800, 600, 800, 600}, {97, 61, 120, 50}, {33, 140, 33, 140}};
  for (const Size& z : sizes)
    for (int32_t angle : {0, 1, 33, 45, 90, 135, 180, 269, 300, 359, 360})
      for (int wrap = 0; wrap <= 1; wrap++) {
        std::vector<unsigned char> out[2];
        for (int vector = 0; vector <= 1; vector++) {
          SetUpDisplay(kTestFormats[3], vector);
          ASSERT_TRUE(CreateSlotSurface(20, z.sw, z.sh));
          ASSERT_TRUE(CreateSlotSurface(21, z.dw, z.dh));
          std::mt19937 fill(angle * 7 + wrap);
          PlatformSurface* src = SlotSurface(20);
          for (int32_t i = 0; i < src->pitch * src->height; i++) src->pixels[i] = (unsigned char)fill();
          PlatformSurface* dst = SlotSurface(21);
          memset(dst->pixels, 0xA5, (size_t)dst->pitch * dst->height);
          ASSERT_TRUE(RotateSurface(21, 20, angle, wrap));
          out[vector].assign(dst->pixels, dst->pixels + (size_t)dst->pitch * dst->height);
        }
        ASSERT_EQ(out[0], out[1]) << z.sw << "x" << z.sh << " angle " << angle << " wrap " << wrap;
      }
  TearDownDisplay();
}

TEST(SpecialKernels, RotatedMixEqualsItsSteps) {
  // The row-at-a-time rotation, mix and row wave against the same steps through two work slots, at every
  // pixel size with the vector bodies on and off, on random pictures of the stage's size and an odd one;
  // the destination (row padding and the rows the wave leaves included) is prefilled and compared whole.
  for (const TestFormat& fmt : kTestFormats)
    for (int vector = 0; vector <= 1; vector++)
      for (auto [w, h] : {std::pair{800, 600}, {131, 67}})
        for (auto [angle, wrap, wave, amplitude] :
             {std::tuple{180, 1, 1, 180}, {33, 1, 1, 33}, {300, 1, 1, -60}, {90, 1, 1, 5000}, {180, 0, 0, 0},
              {45, 0, 0, 0}, {359, 1, 0, 0}}) {
          SetUpDisplay(fmt, vector);
          for (SlotId slot : {20, 21, 22, 23, 24, 25}) ASSERT_TRUE(CreateSlotSurface(slot, w, h));
          std::mt19937 fill((uint32_t)(angle * 31 + w));
          for (SlotId slot : {20, 21}) {
            PlatformSurface* p = SlotSurface(slot);
            for (int32_t i = 0; i < p->pitch * p->height; i++) p->pixels[i] = (unsigned char)fill();
          }
          for (SlotId slot : {22, 23})
            memset(SlotSurface(slot)->pixels, 0xA5, (size_t)SlotSurface(slot)->pitch * SlotSurface(slot)->height);
          uint32_t alpha = (uint32_t)angle * 2 / 3;
          ASSERT_TRUE(DrawRotatedMix(22, 20, angle, 21, 360 - angle, wrap, alpha, wave, amplitude, angle));
          ASSERT_TRUE(RotateSurface(24, 20, angle, wrap));
          ASSERT_TRUE(RotateSurface(25, 21, 360 - angle, wrap));
          if (wave) {
            ASSERT_TRUE(BlendSurfaces(24, 24, 25, 0, 0, 0, 0, 0, 0, w, h, alpha, nullptr, 0));
            ASSERT_TRUE(DrawWaveDistort(23, 24, 0, amplitude, angle));
          } else {
            ASSERT_TRUE(BlendSurfaces(23, 24, 25, 0, 0, 0, 0, 0, 0, w, h, alpha, nullptr, 0));
          }
          PlatformSurface *got = SlotSurface(22), *want = SlotSurface(23);
          ASSERT_EQ(memcmp(got->pixels, want->pixels, (size_t)got->pitch * got->height), 0)
              << fmt.name << " vector " << vector << " " << w << "x" << h << " angle " << angle << " wrap " << wrap
              << " wave " << wave;
        }
  // Slots that cannot serve are refused, drawing nothing: a missing one, the destination as a source, sizes
  // that differ.
  SetUpDisplay(kTestFormats[3], 1);
  for (SlotId slot : {20, 21, 22}) ASSERT_TRUE(CreateSlotSurface(slot, 64, 32));
  ASSERT_TRUE(CreateSlotSurface(23, 32, 32));
  EXPECT_EQ(DrawRotatedMix(22, 20, 10, 26, 10, 1, 100, 1, 10, 0), 0);
  EXPECT_EQ(DrawRotatedMix(22, 22, 10, 21, 10, 1, 100, 1, 10, 0), 0);
  EXPECT_EQ(DrawRotatedMix(22, 20, 10, 23, 10, 1, 100, 1, 10, 0), 0);
  TearDownDisplay();
}

}  // namespace
