// The transition kernels of kinds 1 to 21, called through the kernel table: which pixels show the old and
// which the new picture at steps 0, 1, a middle step and max - 1 (old red, new blue), blended values of the
// tile fade and the soft wipes, the stretch of the zoom and the blocks of the mosaic on patterned pictures,
// clamped steps, and the refusals (missing surface, busy surface, surfaces of another size), at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "stage/kernels.h"
#include "tests/display/pixeltest.h"

namespace {

const int32_t W = 800, H = 600;
const SlotId kDst = 0, kOld = 7, kNew = 8, kOther = 1000;
const uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;  // FillColour 0x00BBGGRR

int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

// Which pixels the new picture gives at step s, written pixel by pixel from the kinds' descriptions.
bool IsNew(int kind, int32_t s, int32_t x, int32_t y) {
  const int32_t yy = H - 1 - y, xx = W - 1 - x;
  switch (kind) {
    case 1: return y % 16 < s;
    case 2: return yy % 16 < s;
    case 3: return x / 16 < W / 16 && x % 16 < s;
    case 4: return xx / 16 < W / 16 && xx % 16 < s;
    case 5: return s > 0;
    case 7: return (y % 2 == 0 && y / 2 < s) || (yy % 2 == 0 && yy / 2 < s);
    case 8: {
      static const struct {
        int kind, start;  // 0 none, 1 every 4th, 2 every 2nd, 3 three of 4, 4 all
      } table[8][4] = {
          {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, 0}, {1, 2}, {0, 0}}, {{2, 0}, {1, 0}, {2, 0}, {1, 0}},
          {{2, 0}, {2, 1}, {2, 0}, {2, 3}}, {{3, 0}, {2, 1}, {3, 0}, {2, 1}}, {{3, 0}, {3, 1}, {3, 0}, {3, 1}},
          {{4, 0}, {3, 1}, {4, 0}, {3, 1}}, {{4, 0}, {4, 1}, {4, 0}, {4, 1}},
      };
      auto c = table[s == 0 ? 0 : (s - 1) / 2][y % 4];
      int32_t d = x - c.start;
      if (d < 0) return false;
      return c.kind == 1 ? d % 4 == 0 : c.kind == 2 ? d % 2 == 0 : c.kind == 3 ? d % 4 < 3 : c.kind == 4;
    }
    case 9: return (x + y % 16) % 16 < s;
    case 10: {
      const int32_t dx = 3 * s, dy = 2 * s;
      bool old = (x < 400 && y < 300 - dy) || (x >= 400 + dx && y < 300) || (x < 400 - dx && y >= 300) ||
                 (x >= 400 && y >= 300 + dy);
      return !old;
    }
    case 11: return y / 16 < H / 16 ? y % 16 < ClampTo(s - y / 16, 0, 16) : y % 16 < std::min(8, std::max(s - 38, 0));
    case 12:
      return yy / 16 < H / 16 ? yy % 16 < ClampTo(s - yy / 16, 0, 16) : yy % 16 < std::min(8, std::max(s - 38, 0));
    case 13: return x % 16 < ClampTo(s - x / 16, 0, 16);
    case 14: return xx % 16 < ClampTo(s - xx / 16, 0, 16);
    case 15: {
      const int32_t i = x / 80, j = y / 60, ly = y % 60;
      return (i + j) % 2 == 0 ? ly >= 60 - std::min(s, 60) : ly < std::max(s - 60, 0);
    }
    case 16: return (x % 2 == 0 && x / 2 < s) || (xx % 2 == 0 && xx / 2 < s);
    case 21: return s >= 9;
  }
  ADD_FAILURE() << "kind " << kind << " has no pattern";
  return false;
}

const int kPatternKinds[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21};

struct KernelTest : ::testing::TestWithParam<std::tuple<int, int>> {
  uint32_t red = 0, blue = 0, green = 0;
  void SetUp() override {
    SetUpDisplay(kTestFormats[std::get<0>(GetParam())], std::get<1>(GetParam()));
    for (SlotId s : {kDst, kOld, kNew}) ASSERT_TRUE(CreateSlotSurface(s, W, H));
    red = Pixel(kRed);
    blue = Pixel(kBlue);
    green = Pixel(kGreen);
    Reset();
  }
  void TearDown() override { TearDownDisplay(); }
  // Old red, new blue, the destination green with marked padding.
  void Reset() {
    FillSurface(SlotSurface(kOld), kRed);
    FillSurface(SlotSurface(kNew), kBlue);
    FillSurface(SlotSurface(kDst), kGreen);
    for (SlotId s : {kDst, kOld, kNew}) MarkPadding(SlotSurface(s));
  }
  uint32_t Pixel(uint32_t fill) {
    CreateSlotSurface(kOther, 1, 1);
    FillSurface(SlotSurface(kOther), fill);
    uint32_t v = GetPixel(SlotSurface(kOther), 0, 0);
    ReleaseSlot(kOther);
    return v;
  }
  // The pixel of new (blue) x (256 - a) / 256 + old (red) x a / 256, channel by channel.
  uint32_t Mix(uint32_t a) {
    const TestFormat& f = kTestFormats[std::get<0>(GetParam())];
    auto shift = [](uint32_t m) { return (uint32_t)__builtin_ctz(m); };
    uint32_t rMax = f.r >> shift(f.r), bMax = f.b >> shift(f.b);
    return ((rMax * a) >> 8) << shift(f.r) | ((bMax * (256 - a)) >> 8) << shift(f.b);
  }
  int Run(int kind, int32_t step) { return TransitionKernelTable[kind].kernel(kDst, kNew, kOld, step); }
  // Every pixel of a set of rows (all phases of the patterns, the edges) against the kind's pattern.
  void ExpectPattern(int kind, int32_t s) {
    const PlatformSurface* d = SlotSurface(kDst);
    int wrong = 0;
    for (int32_t y = 0; y < H; y++) {
      if (y % 3 != 0 && y > 20 && y < H - 20 && (y + 1) % 60 > 1) continue;
      for (int32_t x = 0; x < W; x++) {
        uint32_t want = IsNew(kind, s, x, y) ? blue : red, got = GetPixel(d, x, y);
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << "kind " << kind << " step " << s << " at " << x << "," << y << ": " << std::hex << got
                        << " want " << want;
      }
    }
    EXPECT_EQ(wrong, 0) << "kind " << kind << " step " << s;
    EXPECT_TRUE(PaddingIntact(d));
  }
};

TEST_P(KernelTest, TableHoldsEveryKindWithItsMaximum) {
  const uint32_t maxima[kKernelKindCount] = {0, 16, 16, 16, 16, 32, 40, 300, 16, 16, 128,
                                             52, 52, 64, 64, 120, 400, 600, 600, 800, 800, 18};
  EXPECT_EQ(TransitionKernelTable[0].kernel, nullptr);
  for (int k = 0; k < kKernelKindCount; k++) {
    EXPECT_EQ(TransitionKernelTable[k].maxStep, maxima[k]) << k;
    if (k) {
      EXPECT_NE(TransitionKernelTable[k].kernel, nullptr) << k;
    }
  }
}

// Steps 0, 1, the middle step and max - 1, and steps outside 0..max drawn as the nearest end. The zoom's
// step 0 stretches an empty rectangle: it draws nothing and reports 0.
TEST_P(KernelTest, OldAndNewPixelsByStep) {
  for (int kind : kPatternKinds) {
    const int32_t max = (int32_t)TransitionKernelTable[kind].maxStep;
    for (int32_t s : {0, 1, max / 2, max - 1, max + 9, -5}) {
      Reset();
      const int32_t clamped = ClampTo(s, 0, max);
      if (kind == 5 && clamped == 0) {
        const std::vector<unsigned char> before = Snapshot(SlotSurface(kDst));
        EXPECT_EQ(Run(kind, s), 0) << s;
        EXPECT_TRUE(Snapshot(SlotSurface(kDst)) == before) << "the zoom at step " << s << " drew";
        continue;
      }
      ASSERT_EQ(Run(kind, s), 1) << kind << " step " << s;
      ExpectPattern(kind, clamped);
    }
  }
}

TEST_P(KernelTest, WorkedExamples) {
  const PlatformSurface* d = SlotSurface(kDst);
  // Blinds down at 15: rows 0-14 of each band and rows 592-599 of the short last band are new.
  Run(1, 15);
  EXPECT_EQ(GetPixel(d, 5, 14), blue);
  EXPECT_EQ(GetPixel(d, 5, 15), red);
  EXPECT_EQ(GetPixel(d, 5, 591), red);
  EXPECT_EQ(GetPixel(d, 5, 592), blue);
  EXPECT_EQ(GetPixel(d, 5, 599), blue);
  // Cascade down at 51: band 36 shows 15 rows, bands 0-35 are full, the 8-row band shows all 8 rows.
  Run(11, 51);
  EXPECT_EQ(GetPixel(d, 9, 575), blue);
  EXPECT_EQ(GetPixel(d, 9, 576 + 14), blue);
  EXPECT_EQ(GetPixel(d, 9, 576 + 15), red);
  EXPECT_EQ(GetPixel(d, 9, 599), blue);
  // Checker wipe: at 60 the first set is complete and the second not begun; at 61 it shows one row a tile.
  Run(15, 60);
  EXPECT_EQ(GetPixel(d, 10, 0), blue);
  EXPECT_EQ(GetPixel(d, 90, 59), red);
  Run(15, 61);
  EXPECT_EQ(GetPixel(d, 90, 0), blue);
  EXPECT_EQ(GetPixel(d, 90, 1), red);
  // Pinwheel at 127: the right-top and left-bottom quarters are 19 pixels wide, the others 46 high.
  Run(10, 127);
  EXPECT_EQ(GetPixel(d, 780, 10), blue);
  EXPECT_EQ(GetPixel(d, 781, 10), red);
  EXPECT_EQ(GetPixel(d, 18, 590), red);
  EXPECT_EQ(GetPixel(d, 19, 590), blue);
  EXPECT_EQ(GetPixel(d, 10, 45), red);
  EXPECT_EQ(GetPixel(d, 10, 46), blue);
  EXPECT_EQ(GetPixel(d, 500, 553), blue);
  EXPECT_EQ(GetPixel(d, 500, 554), red);
  // Dither at steps 1 and 2 shows the old picture only; stage 7 leaves only column 0 of the odd rows old.
  for (int32_t s : {1, 2}) {
    Run(8, s);
    EXPECT_EQ(GetPixel(d, 0, 0), red);
  }
  Run(8, 15);
  EXPECT_EQ(GetPixel(d, 0, 1), red);
  EXPECT_EQ(GetPixel(d, 0, 2), blue);
  EXPECT_EQ(GetPixel(d, 1, 1), blue);
}

// Tile fade: tile (i, j) shows an a x a square, a = min(s + i + j, 40), at alpha 256 - trunc(6.4a).
TEST_P(KernelTest, TileFadeBlendsGrowingSquares) {
  const PlatformSurface* d = SlotSurface(kDst);
  for (int32_t s : {0, 1, 20, 39, 55}) {
    Reset();
    ASSERT_EQ(Run(6, s), 1);
    const int32_t c = std::min(s, 40);
    for (int32_t j = 0; j < H / 40; j++)
      for (int32_t i = 0; i < W / 40; i++) {
        const int32_t a = std::min(c + i + j, 40), x = 40 * i, y = 40 * j;
        const uint32_t in = Mix(256 - (uint32_t)((double)a * 6.4));
        if (a > 0) {
          EXPECT_EQ(GetPixel(d, x, y), in) << s << " " << i << "," << j;
          EXPECT_EQ(GetPixel(d, x + a - 1, y + a - 1), in) << s << " " << i << "," << j;
        }
        if (a < 40) {
          EXPECT_EQ(GetPixel(d, x + a, y), red) << s << " " << i << "," << j;
          EXPECT_EQ(GetPixel(d, x, y + a), red) << s << " " << i << "," << j;
        }
      }
    EXPECT_TRUE(PaddingIntact(d));
  }
  // Step 0: nothing in the top-left tile, a 1 x 1 square at alpha 250 in tile (1, 0).
  Reset();
  Run(6, 0);
  EXPECT_EQ(GetPixel(d, 0, 0), red);
  EXPECT_EQ(GetPixel(d, 40, 0), Mix(250));
  EXPECT_EQ(GetPixel(d, 41, 0), red);
}

// Soft wipes: the uncovered part is new, line i of the soft edge is new mixed toward old at alpha 20 i,
// the rest old; lines outside the surface are skipped.
TEST_P(KernelTest, SoftWipesHaveATwelveLineEdge) {
  const PlatformSurface* d = SlotSurface(kDst);
  for (int kind = 17; kind <= 20; kind++) {
    const int rows = kind <= 18, forward = kind == 17 || kind == 19;
    const int32_t size = rows ? H : W, max = (int32_t)TransitionKernelTable[kind].maxStep;
    for (int32_t step : {0, 1, max / 2, max - 5, max - 1, max + 3}) {
      Reset();
      ASSERT_EQ(Run(kind, step), 1);
      const int32_t s = std::min(step, max);
      for (int32_t at = 0; at < size; at++) {
        // Distance from the front, in the wipe's direction: negative inside the uncovered part.
        const int32_t dist = forward ? at - s : size - s - at;
        const uint32_t want = dist < 0 ? blue : dist < 12 ? Mix(20 * (uint32_t)dist) : red;
        for (int32_t across : {0, 123, (rows ? W : H) - 1}) {
          uint32_t got = rows ? GetPixel(d, across, at) : GetPixel(d, at, across);
          if (got != want) {
            ADD_FAILURE() << "kind " << kind << " step " << step << " line " << at << std::hex << ": " << got
                          << " want " << want;
            break;
          }
        }
      }
      EXPECT_TRUE(PaddingIntact(d));
    }
  }
  // Wipe down at step 0: row 0 is the new picture, rows 1-11 blend toward the old.
  Reset();
  Run(17, 0);
  EXPECT_EQ(GetPixel(d, 7, 0), blue);
  EXPECT_EQ(GetPixel(d, 7, 11), Mix(220));
  EXPECT_EQ(GetPixel(d, 7, 12), red);
}

// Patterned pictures: every pixel distinct enough to tell where it came from.
void Pattern(PlatformSurface* s, uint32_t seed) {
  for (int32_t y = 0; y < s->height; y++)
    for (int32_t x = 0; x < s->width; x++) PutPixel(s, x, y, (uint32_t)(x * 0x10001u + y * 0x3F00u + seed));
  MarkPadding(s);
}

TEST_P(KernelTest, ZoomStretchesTheCentreOfTheNewPicture) {
  PlatformSurface *d = SlotSurface(kDst), *n = SlotSurface(kNew);
  Pattern(n, 1);
  for (int32_t s : {1, 16, 31, 32}) {
    ASSERT_EQ(Run(5, s), 1);
    const int32_t dd = 32 - s, left = 12 * dd, top = H * dd / 64, sw = W - 2 * left, sh = H - 2 * top;
    if (s == 16) {  // the rectangle (192, 150)-(608, 450)
      EXPECT_EQ(left, 192);
      EXPECT_EQ(top, 150);
      EXPECT_EQ(left + sw, 608);
      EXPECT_EQ(top + sh, 450);
    }
    int wrong = 0;
    for (int32_t y = 0; y < H; y += 7)
      for (int32_t x = 0; x < W; x++)
        wrong += GetPixel(d, x, y) != GetPixel(n, left + x * sw / W, top + y * sh / H);
    EXPECT_EQ(wrong, 0) << "step " << s;
    EXPECT_TRUE(PaddingIntact(d));
  }
}

TEST_P(KernelTest, MosaicFillsBlocksFromTheirCorners) {
  static const int32_t sizes[18] = {0, 12, 16, 20, 24, 28, 32, 40, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8};
  PlatformSurface *d = SlotSurface(kDst), *o = SlotSurface(kOld), *n = SlotSurface(kNew);
  Pattern(o, 5);
  Pattern(n, 9);
  for (int32_t s = 1; s < 18; s++) {
    ASSERT_EQ(Run(21, s), 1);
    const int32_t b = sizes[s];
    const PlatformSurface* src = s <= 8 ? o : n;
    int wrong = 0;
    for (int32_t y = 0; y < H; y += (y > H - 60 ? 1 : 5))  // every row of the cut last block row
      for (int32_t x = 0; x < W; x++) wrong += GetPixel(d, x, y) != GetPixel(src, x - x % b, y - y % b);
    EXPECT_EQ(wrong, 0) << "step " << s;
    EXPECT_TRUE(PaddingIntact(d));
  }
}

// Refusals leave the destination as it was and hold no lock afterwards.
TEST_P(KernelTest, RefusalsLeaveTheDestinationUntouched) {
  for (int kind = 1; kind < kKernelKindCount; kind++) {
    const int32_t mid = (int32_t)TransitionKernelTable[kind].maxStep / 2;
    const std::vector<unsigned char> before = Snapshot(SlotSurface(kDst));
    auto untouched = [&] { return Snapshot(SlotSurface(kDst)) == before; };
    // A missing new picture or destination.
    EXPECT_EQ(TransitionKernelTable[kind].kernel(kDst, kOther, kOld, mid), 0) << kind;
    EXPECT_TRUE(untouched()) << kind;
    EXPECT_EQ(TransitionKernelTable[kind].kernel(kOther, kNew, kOld, mid), 0) << kind;
    // A busy surface in each role.
    for (SlotId busy : {kDst, kNew, kOld}) {
      ASSERT_TRUE(PlatformLockSurface(SlotSurface(busy), nullptr, nullptr));
      EXPECT_EQ(Run(kind, mid), 0) << kind << " busy " << busy;
      PlatformUnlockSurface(SlotSurface(busy));
      EXPECT_TRUE(untouched()) << kind << " busy " << busy;
      for (SlotId s : {kDst, kNew, kOld}) EXPECT_FALSE(SlotSurface(s)->locked) << kind;
    }
    // A picture of another size.
    ASSERT_TRUE(CreateSlotSurface(kOther, W, H - 1));
    EXPECT_EQ(TransitionKernelTable[kind].kernel(kDst, kOther, kOld, mid), 0) << kind;
    EXPECT_EQ(TransitionKernelTable[kind].kernel(kDst, kNew, kOther, mid), 0) << kind;
    EXPECT_TRUE(untouched()) << kind;
    ReleaseSlot(kOther);
  }
}

// Without an old picture the band kinds draw only what the step uncovers; the kinds that show the old
// picture's shape (tile fade, pinwheel, the mosaic's first half) draw nothing.
TEST_P(KernelTest, MissingOldPicture) {
  const PlatformSurface* d = SlotSurface(kDst);
  for (int kind : kPatternKinds) {
    const int32_t s = (int32_t)TransitionKernelTable[kind].maxStep / 2;
    Reset();
    const int needsOld = kind == 10 || (kind == 21 && s <= 8);
    EXPECT_EQ(TransitionKernelTable[kind].kernel(kDst, kNew, kOther, s), needsOld ? 0 : 1) << kind;
    int wrong = 0;
    for (int32_t y = 0; y < H; y += 5)
      for (int32_t x = 0; x < W; x += 3)
        wrong += GetPixel(d, x, y) != (!needsOld && IsNew(kind, s, x, y) ? blue : green);
    EXPECT_EQ(wrong, 0) << kind;
  }
  EXPECT_EQ(TransitionKernelTable[6].kernel(kDst, kNew, kOther, 10), 0);
}

// Surfaces of sizes that are not whole numbers of bands, tiles or blocks, every step and a few beyond:
// each kernel draws and touches nothing outside its rows (the padding after each row stays marked; the
// sanitizer build catches anything further).
TEST_P(KernelTest, OddSizesStayInsideTheirBuffers) {
  const int32_t sizes[][2] = {{1, 1}, {15, 17}, {33, 7}, {97, 61}, {130, 250}};
  std::mt19937 rng(3);
  for (auto [w, h] : sizes) {
    PlatformSurface* d = RandomSlot(kDst, w, h, rng);
    ASSERT_TRUE(RandomSlot(kOld, w, h, rng));
    ASSERT_TRUE(RandomSlot(kNew, w, h, rng));
    for (int kind = 1; kind < kKernelKindCount; kind++) {
      const int32_t max = (int32_t)TransitionKernelTable[kind].maxStep;
      for (int32_t s = -1; s <= max + 1; s++) {
        // The zoom draws (and reports 1) only where its rectangle on the new picture is not empty.
        const int32_t d = 32 - ClampTo(s, 0, 32), left = (w >> 6) * d, top = h * d / 64;
        const int want = kind != 5 || (w - 2 * left > 0 && h - 2 * top > 0);
        EXPECT_EQ(Run(kind, s), want) << kind << " step " << s << " " << w << "x" << h;
      }
      EXPECT_TRUE(PaddingIntact(d)) << kind << " " << w << "x" << h;
      EXPECT_TRUE(PaddingIntact(SlotSurface(kOld)) && PaddingIntact(SlotSurface(kNew))) << kind;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, KernelTest, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0, 1)),
                         FormatName);

}  // namespace
