#include "display/stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/display/pixeltest.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// The stretch written out pixel by pixel, as its rule states it, independently of the row bodies.

struct RefChannels {
  uint32_t mask[3];  // red, green, blue
  int shift[3];
};

RefChannels RefChannelsOf(const PlatformSurface* s) {
  RefChannels c = {{s->rMask, s->gMask, s->bMask}, {0, 0, 0}};
  for (int k = 0; k < 3; k++) c.shift[k] = __builtin_ctz(c.mask[k]);
  return c;
}

struct RefSample {
  int64_t c[4];
};

RefSample RefRead(const PlatformSurface* s, const uint8_t* mask, int32_t x, int32_t y) {
  RefChannels ch = RefChannelsOf(s);
  uint32_t p = GetPixel(s, x, y);
  RefSample r;
  for (int k = 0; k < 3; k++) r.c[k] = (p & ch.mask[k]) >> ch.shift[k];
  r.c[3] = mask ? mask[(size_t)y * s->width + x] : 0;
  return r;
}

// The sample at (x, y) of the rectangle: a pixel, or a block average cut at the rectangle's edge.
RefSample RefAt(const PlatformSurface* s, const uint8_t* mask, const RectLTRB& r, int32_t x, int32_t y,
                int32_t bx, int32_t by) {
  if (bx < 2 && by < 2) return RefRead(s, mask, r.left + x, r.top + y);
  int32_t bw = std::min(bx, r.right - r.left - x), bh = std::min(by, r.bottom - r.top - y);
  RefSample sum = {{0, 0, 0, 0}};
  for (int32_t v = 0; v < bh; v++)
    for (int32_t u = 0; u < bw; u++) {
      RefSample p = RefRead(s, mask, r.left + x + u, r.top + y + v);
      for (int k = 0; k < 4; k++) sum.c[k] += p.c[k];
    }
  for (int k = 0; k < 4; k++) sum.c[k] /= bw * bh;
  return sum;
}

int64_t RefBilinear(int64_t a, int64_t b, int64_t c, int64_t d, float fx, float fy, int sse) {
  if (sse) {
    float top = (float)a * (1.0f - fx) + (float)b * fx;
    float bottom = (float)c * (1.0f - fx) + (float)d * fx;
    float v = std::nearbyint(top * (1.0f - fy) + bottom * fy);
    return std::clamp<int64_t>((int64_t)v, 0, 255);
  }
  double x = fx, y = fy;
  return (int64_t)(a + (b - a) * x + (c - a) * y + (d - b - c + a) * x * y);
}

// Draws into `d` (a copy of the destination's bytes laid out as the surface) and `dmask`.
void RefStretch(PlatformSurface* d, const PlatformSurface* s, const RectLTRB& dr, const RectLTRB& sr, uint8_t* dmask,
                const uint8_t* smask, int filter, int keyFlag, int sse) {
  int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top, sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  int64_t stepX = (int64_t)((double)sw / dw * 16384), stepY = (int64_t)((double)sh / dh * 16384);
  int32_t bx = stepX >= 32768 ? (int32_t)(stepX >> 15) : 1, by = stepY >= 32768 ? (int32_t)(stepY >> 15) : 1;
  RefChannels ch = RefChannelsOf(s);
  int64_t key[3];
  for (int k = 0; k < 3; k++) key[k] = (s->colourKey & ch.mask[k]) >> ch.shift[k];
  auto isKey = [&](const RefSample& q) { return q.c[0] == key[0] && q.c[1] == key[1] && q.c[2] == key[2]; };
  const uint8_t* m = smask && dmask ? smask : nullptr;
  for (int32_t j = 0; j < dh; j++) {
    int64_t fy = j * stepY;
    int32_t sy = (int32_t)(fy >> 14), sy2 = std::min(sy + by, sh - 1);
    float fracY = (float)(fy - ((int64_t)sy << 14)) * (1.0f / 16384);
    for (int32_t i = 0; i < dw; i++) {
      int64_t fx = i * stepX;
      int32_t sx = (int32_t)(fx >> 14), sx2 = std::min(sx + bx, sw - 1);
      float fracX = (float)(fx - ((int64_t)sx << 14)) * (1.0f / 16384);
      RefSample q[4] = {RefAt(s, m, sr, sx, sy, bx, by), RefAt(s, m, sr, sx2, sy, bx, by),
                        RefAt(s, m, sr, sx, sy2, bx, by), RefAt(s, m, sr, sx2, sy2, bx, by)};
      RefSample out = q[0];
      if (filter) {
        if (keyFlag && !smask) {
          if (isKey(q[0])) q[1] = q[2] = q[3] = q[0];
          for (int n = 1; n < 4; n++)
            if (isKey(q[n])) q[n] = q[0];
        }
        for (int k = 0; k < 4; k++) out.c[k] = RefBilinear(q[0].c[k], q[1].c[k], q[2].c[k], q[3].c[k], fracX, fracY, sse);
      }
      PutPixel(d, dr.left + i, dr.top + j,
               (uint32_t)(out.c[0] << ch.shift[0] | out.c[1] << ch.shift[1] | out.c[2] << ch.shift[2]));
      if (m) dmask[(size_t)(dr.top + j) * d->width + dr.left + i] = (uint8_t)out.c[3];
    }
  }
}

// ---------------------------------------------------------------------------------------------------------

class StretchTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  TestFormat F() const { return AllTestFormats()[std::get<0>(GetParam())]; }
  int Sse() const { return std::get<1>(GetParam()); }
  void SetUp() override { SetUpDisplay(F(), Sse()); }
  void TearDown() override { TearDownDisplay(); }
};

std::string StretchName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string("f") + AllTestFormats()[std::get<0>(info.param)].name +
         (std::get<1>(info.param) ? "_sse" : "_plain");
}

// Random pictures, rectangles and options against the rule pixel by pixel: enlargements, reductions with
// and without blocks, smoothing, masks and key protection. The pictures use few colours, one of them the
// key, so that key neighbours are common. Nothing outside the destination rectangle (row padding, mask
// bytes) changes.
TEST_P(StretchTest, MatchesTheRule) {
  std::mt19937 rng(12 + std::get<0>(GetParam()));
  for (int n = 0; n < 120; n++) {
    SCOPED_TRACE(n);
    int32_t sw = 1 + (int32_t)(rng() % 70), shh = 1 + (int32_t)(rng() % 50);
    int32_t dwd = 1 + (int32_t)(rng() % 70), dhd = 1 + (int32_t)(rng() % 50);
    PlatformSurface* s = RandomSlot(20, sw, shh, rng);
    PlatformSurface* d = RandomSlot(21, dwd, dhd, rng);
    ASSERT_TRUE(s && d);
    uint32_t colours[4] = {(uint32_t)rng(), (uint32_t)rng(), (uint32_t)rng(), (uint32_t)rng()};
    if (n % 2)
      for (int32_t y = 0; y < shh; y++)
        for (int32_t x = 0; x < sw; x++) PutPixel(s, x, y, colours[rng() % 4]);
    PlatformSetColourKey(s, colours[0] & (s->rMask | s->gMask | s->bMask));
    auto randomRect = [&](int32_t w, int32_t h) {
      RectLTRB r;
      r.left = (int32_t)(rng() % w);
      r.right = r.left + 1 + (int32_t)(rng() % (w - r.left));
      r.top = (int32_t)(rng() % h);
      r.bottom = r.top + 1 + (int32_t)(rng() % (h - r.top));
      return r;
    };
    RectLTRB sr = randomRect(sw, shh), dr = randomRect(dwd, dhd);
    if (n % 5 == 0) sr = {0, 0, sw, shh};
    std::vector<uint8_t> smask((size_t)sw * shh), dmask((size_t)dwd * dhd + 16, 0x5A);
    for (auto& b : smask) b = (uint8_t)rng();
    int filter = (n / 2) % 2, keyFlag = (n / 4) % 2, useMask = (n / 8) % 3 == 0;
    std::vector<unsigned char> want = Snapshot(d);
    std::vector<uint8_t> wantMask = dmask;
    PlatformSurface w = *d;
    w.pixels = want.data();
    RefStretch(&w, s, dr, sr, wantMask.data(), useMask ? smask.data() : nullptr, filter, keyFlag, Sse());
    ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, dmask.data(), useMask ? smask.data() : nullptr, filter, keyFlag),
              1);
    ASSERT_EQ(Snapshot(d), want) << sw << "x" << shh << " -> " << dwd << "x" << dhd << " filter " << filter
                                 << " key " << keyFlag << " mask " << useMask;
    ASSERT_EQ(dmask, wantMask);
    EXPECT_TRUE(PaddingIntact(d));
    EXPECT_FALSE(s->locked || d->locked);
  }
}

// Where the rule and the surfaces give nothing to draw, nothing is drawn and no lock is left.
TEST_P(StretchTest, Refusals) {
  std::mt19937 rng(3);
  PlatformSurface* s = RandomSlot(20, 10, 10, rng);
  PlatformSurface* d = RandomSlot(21, 12, 12, rng);
  std::vector<unsigned char> before = Snapshot(d);
  RectLTRB whole = {0, 0, 10, 10};
  struct Case {
    const char* name;
    RectLTRB dr, sr;
    int want;
  } cases[] = {
      {"empty destination", {3, 3, 3, 8}, whole, 1},
      {"inverted destination", {5, 5, 2, 8}, whole, 1},
      {"source width 0", {0, 0, 12, 12}, {4, 0, 4, 10}, 0},
      {"source height 0", {0, 0, 12, 12}, {0, 4, 10, 4}, 0},
      {"inverted source", {0, 0, 12, 12}, {6, 0, 2, 10}, 0},
      {"source past its right", {0, 0, 12, 12}, {0, 0, 11, 10}, 0},
      {"source above its top", {0, 0, 12, 12}, {0, -1, 10, 10}, 0},
      {"destination past its bottom", {0, 0, 12, 13}, whole, 0},
      {"destination left of its surface", {-1, 0, 12, 12}, whole, 0},
      {"far outside", {INT32_MAX - 5, 0, INT32_MAX, 4}, {INT32_MIN, 0, INT32_MIN + 4, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StretchSurfaceById(21, 20, &c.dr, &c.sr, nullptr, nullptr, 1, 1), c.want);
    EXPECT_EQ(Snapshot(d), before);
  }
  RectLTRB dr = {0, 0, 12, 12};
  EXPECT_EQ(StretchSurfaceById(21, 22, &dr, &whole, nullptr, nullptr, 0, 0), 0) << "empty source slot";
  EXPECT_EQ(StretchSurfaceById(22, 20, &dr, &whole, nullptr, nullptr, 0, 0), 0) << "empty destination slot";
  EXPECT_EQ(StretchSurfaceById(20, 20, &whole, &whole, nullptr, nullptr, 0, 0), 0) << "one surface twice";
  ASSERT_TRUE(PlatformLockSurface(d, nullptr, nullptr));
  EXPECT_EQ(StretchSurfaceById(21, 20, &dr, &whole, nullptr, nullptr, 0, 0), 0) << "destination busy";
  PlatformUnlockSurface(d);
  EXPECT_FALSE(s->locked || d->locked);
  EXPECT_EQ(Snapshot(d), before);
  EXPECT_TRUE(PaddingIntact(d));
}

INSTANTIATE_TEST_SUITE_P(Formats, StretchTest, ::testing::Combine(::testing::Range(0, 8), ::testing::Values(0, 1)),
                         StretchName);

// ---------------------------------------------------------------------------------------------------------
// Chosen values at 32 bits (one byte a channel), with both bodies where they matter.

class StretchValues : public ::testing::Test {
 protected:
  void SetUp() override { SetUpDisplay(kTestFormats[3], 1); }
  void TearDown() override { TearDownDisplay(); }
  // Source w x h whose pixel (x, y) has blue = f(x, y) & 0xFF, green = x & 0xFF, red = y & 0xFF.
  template <class F>
  PlatformSurface* Picture(SlotId slot, int32_t w, int32_t h, F blue) {
    if (!CreateSlotSurface(slot, w, h)) return nullptr;
    PlatformSurface* s = SlotSurface(slot);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++)
        PutPixel(s, x, y, (uint32_t)(blue(x, y) & 0xFF) | (uint32_t)(x & 0xFF) << 8 | (uint32_t)(y & 0xFF) << 16);
    return s;
  }
  static int Blue(const PlatformSurface* s, int32_t x, int32_t y) { return (int)(GetPixel(s, x, y) & 0xFF); }
  static int Green(const PlatformSurface* s, int32_t x, int32_t y) { return (int)(GetPixel(s, x, y) >> 8 & 0xFF); }
  static int Red(const PlatformSurface* s, int32_t x, int32_t y) { return (int)(GetPixel(s, x, y) >> 16 & 0xFF); }
};

// A 792 -> 800 crop takes the columns the 14-bit step (16220) gives, not the exact ratio's: column 100
// takes 98 (the ratio gives 99), column 200 takes 197, column 799 takes 791.
TEST_F(StretchValues, ColumnsOfTheFourteenBitStep) {
  ASSERT_TRUE(CreateSlotSurface(20, 792, 4) && CreateSlotSurface(21, 800, 4));
  PlatformSurface* s = SlotSurface(20);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 792; x++) PutPixel(s, x, y, (uint32_t)x);  // blue + 256 * green = column
  PlatformSurface* d = SlotSurface(21);
  RectLTRB sr = {0, 0, 792, 4}, dr = {0, 0, 800, 4};
  ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 0, 0), 1);
  struct {
    int32_t x, want;
  } cases[] = {{0, 0}, {1, 0}, {50, 49}, {99, 98}, {100, 98}, {101, 99}, {200, 197}, {400, 395}, {799, 791}};
  for (auto c : cases) EXPECT_EQ(GetPixel(d, c.x, 2), (uint32_t)c.want) << c.x;
  // Rows step alike: 3 -> 7 rows take 0 0 0 1 1 2 2 (step 7021).
  PlatformSurface* t = Picture(22, 2, 3, [](int32_t x, int32_t) { return x; });
  ASSERT_TRUE(t && CreateSlotSurface(23, 2, 7));
  RectLTRB tr = {0, 0, 2, 3}, ur = {0, 0, 2, 7};
  ASSERT_EQ(StretchSurfaceById(23, 22, &ur, &tr, nullptr, nullptr, 0, 0), 1);
  int wantRows[7] = {0, 0, 0, 1, 1, 2, 2};
  for (int y = 0; y < 7; y++) EXPECT_EQ(Red(SlotSurface(23), 1, y), wantRows[y]) << y;
}

// Reductions: by 2 and by 3 take every second or third pixel (blocks of 1); by 4 averages 2 x 2 blocks, by
// 8 averages 4 x 4 blocks, each rounded down; 800 x 600 -> 144 x 108 steps by 91022 with 2 x 2 blocks.
TEST_F(StretchValues, ReductionsAverageBlocks) {
  auto value = [](int32_t x, int32_t y) { return (x * 7 + y * 13) % 251; };
  PlatformSurface* s = Picture(20, 800, 600, value);
  ASSERT_TRUE(s);
  struct Case {
    int32_t factor, block;
  } cases[] = {{2, 1}, {3, 1}, {4, 2}, {8, 4}};
  for (Case c : cases) {
    SCOPED_TRACE(c.factor);
    int32_t dw = 96 / c.factor * 2, dh = 48 / c.factor;
    ASSERT_TRUE(CreateSlotSurface(21, dw, dh));
    RectLTRB sr = {8, 16, 8 + dw * c.factor, 16 + dh * c.factor}, dr = {0, 0, dw, dh};
    ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 0, 0), 1);
    for (int32_t y = 0; y < dh; y++)
      for (int32_t x = 0; x < dw; x++) {
        int sum = 0;
        for (int v = 0; v < c.block; v++)
          for (int u = 0; u < c.block; u++) sum += value(8 + x * c.factor + u, 16 + y * c.factor + v);
        ASSERT_EQ(Blue(SlotSurface(21), x, y), sum / (c.block * c.block)) << x << "," << y;
      }
    ReleaseSlot(21);
  }
  // The thumbnail's reduction: column i starts at (i * 91022) >> 14; the last starts at 794.
  ASSERT_TRUE(CreateSlotSurface(21, 144, 108));
  RectLTRB sr = {0, 0, 800, 600}, dr = {0, 0, 144, 108};
  ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 0, 0), 1);
  for (int32_t i : {0, 1, 71, 143}) {
    int32_t sx = (int32_t)((int64_t)i * 91022 >> 14), sy = (int32_t)((int64_t)i % 108 * 91022 >> 14);
    int sum = value(sx, sy) + value(sx + 1, sy) + value(sx, sy + 1) + value(sx + 1, sy + 1);
    EXPECT_EQ(Blue(SlotSurface(21), i, i % 108), sum / 4) << i;
  }
  EXPECT_EQ((int64_t)143 * 91022 >> 14, 794);
}

// Enlarging 400 -> 800 across with smoothing: even columns copy, odd ones take the mean of their two
// neighbours, truncated by the plain body and rounded to even by the SSE body; the last column repeats the
// last source column. Equal sizes copy exactly with either body.
TEST_F(StretchValues, BilinearValues) {
  // Blue runs 10, 13, 16, ... (odd sums: means n + 0.5); green = column (odd neighbours: even sums).
  auto blue = [](int32_t x, int32_t) { return 10 + 3 * (x % 60); };
  PlatformSurface* s = Picture(20, 400, 2, blue);
  ASSERT_TRUE(s && CreateSlotSurface(21, 800, 2) && CreateSlotSurface(22, 400, 2));
  PlatformSurface* d = SlotSurface(21);
  RectLTRB sr = {0, 0, 400, 2}, dr = {0, 0, 800, 2};
  for (int sse : {0, 1}) {
    SCOPED_TRACE(sse);
    DisplayCpuFlags.sseUsable = (uint32_t)sse;
    ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 1, 0), 1);
    for (int32_t x = 0; x < 798; x++) {
      int32_t a = x / 2, b = a + 1;
      if (x % 2 == 0) {
        ASSERT_EQ(GetPixel(d, x, 0), GetPixel(s, a, 0)) << x;
        continue;
      }
      // The mean of two: the SSE body rounds n + 0.5 to the even one of n and n + 1.
      auto mean = [&](int sum) { return sum % 2 == 0 || !sse ? sum / 2 : sum / 2 + (sum / 2) % 2; };
      ASSERT_EQ(Blue(d, x, 0), mean(Blue(s, a, 0) + Blue(s, b, 0))) << x;
      ASSERT_EQ(Green(d, x, 0), mean(Green(s, a, 0) + Green(s, b, 0))) << x;
    }
    EXPECT_EQ(GetPixel(d, 798, 1), GetPixel(s, 399, 1));
    EXPECT_EQ(GetPixel(d, 799, 1), GetPixel(s, 399, 1));
    RectLTRB same = {0, 0, 400, 2};
    ASSERT_EQ(StretchSurfaceById(22, 20, &same, &sr, nullptr, nullptr, 1, 0), 1);
    EXPECT_EQ(Snapshot(SlotSurface(22)), Snapshot(s));
  }
  // Pixels between four samples (a, b, c, d) at (fx, fy), per body.
  struct {
    int32_t a, b, c, d;
    float fx, fy;
    int32_t plain, sse;
  } cases[] = {
      {10, 30, 50, 70, 0.25f, 0.75f, 45, 45},      // a whole number: both agree
      {10, 30, 50, 90, 0.25f, 0.75f, 48, 49},      // 48.75
      {127, 128, 127, 128, 0.6f, 0.0f, 127, 128},  // 127.6
      {127, 128, 0, 0, 0.5f, 0.0f, 127, 128},      // 127.5: ties go to the even one
      {126, 127, 0, 0, 0.5f, 0.0f, 126, 126},      // 126.5
      {255, 255, 255, 255, 0.3f, 0.9f, 255, 255},  // never beyond the channel
  };
  for (auto c : cases) {
    StretchSample q[4] = {{{c.a, 0, 0, c.a}}, {{c.b, 0, 0, c.b}}, {{c.c, 0, 0, c.c}}, {{c.d, 0, 0, c.d}}};
    StretchSample p = InterpolateBilinear(q, c.fx, c.fy, 0), s = InterpolateBilinear(q, c.fx, c.fy, 1);
    EXPECT_EQ(p.c[0], c.plain) << c.a << " " << c.d;
    EXPECT_EQ(p.c[3], c.plain);
    EXPECT_EQ(s.c[0], c.sse) << c.a << " " << c.d;
    EXPECT_EQ(s.c[3], c.sse);
  }
}

// The two bodies on the same random enlargements and reductions: the SSE body is the plain one or one
// above it in every channel and mask value; on whole-number positions (a copy) they are equal.
TEST_F(StretchValues, SseAgainstPlain) {
  std::mt19937 rng(5);
  for (const TestFormat& f : kTestFormats) {
    SCOPED_TRACE(f.name);
    SetUpDisplay(f, 1);
    PlatformSurface* s = RandomSlot(20, 61, 37, rng);
    ASSERT_TRUE(s && CreateSlotSurface(21, 150, 90) && CreateSlotSurface(22, 150, 90));
    std::vector<uint8_t> smask(61 * 37), m0(150 * 90), m1(150 * 90);
    for (auto& b : smask) b = (uint8_t)rng();
    RectLTRB sr = {0, 0, 61, 37};
    for (RectLTRB dr : {RectLTRB{0, 0, 150, 90}, RectLTRB{3, 5, 20, 14}, RectLTRB{0, 0, 61, 37}}) {
      DisplayCpuFlags.sseUsable = 0;
      ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, m0.data(), smask.data(), 1, 0), 1);
      DisplayCpuFlags.sseUsable = 1;
      ASSERT_EQ(StretchSurfaceById(22, 20, &dr, &sr, m1.data(), smask.data(), 1, 0), 1);
      RefChannels ch = RefChannelsOf(s);
      int differ = 0;
      for (int32_t y = dr.top; y < dr.bottom; y++)
        for (int32_t x = dr.left; x < dr.right; x++) {
          uint32_t p = GetPixel(SlotSurface(21), x, y), q = GetPixel(SlotSurface(22), x, y);
          for (int k = 0; k < 3; k++) {
            int64_t a = (p & ch.mask[k]) >> ch.shift[k], b = (q & ch.mask[k]) >> ch.shift[k];
            ASSERT_TRUE(b == a || b == a + 1) << x << "," << y;
            differ += b != a;
          }
          int a = m0[y * 150 + x], b = m1[y * 150 + x];
          ASSERT_TRUE(b == a || b == a + 1);
        }
      if (dr.right - dr.left == 61)
        EXPECT_EQ(differ, 0);
      else
        EXPECT_GT(differ, 0);
    }
  }
}

// With the filter and the key flag, a pixel whose own sample is the key colour is exactly the key, on both
// bodies, and its neighbours take no part of the key's colour; without the flag the key bleeds.
TEST_F(StretchValues, KeyKeptExact) {
  for (const TestFormat& f : kTestFormats) {
    SCOPED_TRACE(f.name);
    SetUpDisplay(f, 1);
    // 8 x 1: white, the key (black) in columns 3 and 4, white again.
    ASSERT_TRUE(CreateSlotSurface(20, 8, 1) && CreateSlotSurface(21, 32, 1));
    PlatformSurface *s = SlotSurface(20), *d = SlotSurface(21);
    uint32_t white = s->rMask | s->gMask | s->bMask;
    for (int32_t x = 0; x < 8; x++) PutPixel(s, x, 0, x == 3 || x == 4 ? 0 : white);
    PlatformSetColourKey(s, 0);
    RectLTRB sr = {0, 0, 8, 1}, dr = {0, 0, 32, 1};
    for (int sse : {0, 1}) {
      DisplayCpuFlags.sseUsable = (uint32_t)sse;
      ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 1, 1), 1);
      for (int32_t x = 0; x < 32; x++) EXPECT_EQ(GetPixel(d, x, 0), x / 4 == 3 || x / 4 == 4 ? 0u : white) << x;
      ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, nullptr, 1, 0), 1);
      EXPECT_NE(GetPixel(d, 10, 0), white) << "without the flag the key bleeds into column 10";
      // A source mask turns the protection off.
      std::vector<uint8_t> sm(8, 0), dm(32, 0);
      ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, dm.data(), sm.data(), 1, 1), 1);
      EXPECT_NE(GetPixel(d, 10, 0), white);
    }
  }
}

// The mask is scaled along: with the filter its values are interpolated like a channel; without a source
// mask the destination mask is not touched; a source mask without a destination mask is not read.
TEST_F(StretchValues, MasksScaled) {
  ASSERT_TRUE(Picture(20, 4, 2, [](int32_t, int32_t) { return 0; }) && CreateSlotSurface(21, 10, 4));
  std::vector<uint8_t> sm = {0, 100, 200, 255, 50, 50, 50, 50};
  std::vector<uint8_t> dm(40, 7);
  RectLTRB sr = {0, 0, 4, 2}, dr = {2, 1, 10, 3};  // twice across, once down
  ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, dm.data(), sm.data(), 0, 0), 1);
  std::vector<uint8_t> want = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                               7, 7, 0, 0, 100, 100, 200, 200, 255, 255,
                               7, 7, 50, 50, 50, 50, 50, 50, 50, 50,
                               7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(dm, want);
  for (int sse : {0, 1}) {
    DisplayCpuFlags.sseUsable = (uint32_t)sse;
    ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, dm.data(), sm.data(), 1, 0), 1);
    // Row 1 of the destination rectangle: 0, 50, 100, 150, 200, 227.5, 255, 255.
    std::vector<int> row = {0, 50, 100, 150, 200, sse ? 228 : 227, 255, 255};
    for (int i = 0; i < 8; i++) EXPECT_EQ(dm[12 + i], row[i]) << i;
  }
  std::vector<uint8_t> untouched(40, 9);
  ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, untouched.data(), nullptr, 1, 0), 1);
  EXPECT_EQ(untouched, std::vector<uint8_t>(40, 9));
  ASSERT_EQ(StretchSurfaceById(21, 20, &dr, &sr, nullptr, sm.data(), 1, 0), 1);
}

// The building blocks: block averages round down; key resolution.
TEST_F(StretchValues, BuildingBlocks) {
  PlatformSurface* s = Picture(20, 4, 4, [](int32_t x, int32_t y) { return x + 2 * y; });
  ASSERT_TRUE(s);
  // Red 0 0 1 1, green 0 1 0 1, blue 0 1 2 3.
  StretchSample a = AverageBlockColor(s->pixels, s->pitch, 2, 2);
  EXPECT_EQ(a.c[0], 0);
  EXPECT_EQ(a.c[1], 0);
  EXPECT_EQ(a.c[2], 1);
  EXPECT_EQ(a.c[3], 0);
  const uint8_t bytes[6] = {1, 2, 9, 4, 4, 9};
  EXPECT_EQ(AverageBlockBytes(bytes, 3, 2, 2), 2);  // 1 2 4 4: 2.75
  EXPECT_EQ(AverageBlockBytes(bytes, 3, 3, 2), 4);  // 29 / 6
  uint32_t key = 0x102030;  // red 0x10, green 0x20, blue 0x30
  StretchSample k = {{0x10, 0x20, 0x30, 0}}, o = {{1, 2, 3, 4}}, p = {{5, 6, 7, 8}};
  StretchSample q[4] = {o, k, p, k};
  ResolveKeyNeighbours(key, q);
  for (int i = 0; i < 3; i++) EXPECT_EQ(q[1].c[i], o.c[i]);
  for (int i = 0; i < 3; i++) EXPECT_EQ(q[2].c[i], p.c[i]);
  for (int i = 0; i < 3; i++) EXPECT_EQ(q[3].c[i], o.c[i]);
  StretchSample r[4] = {k, o, p, o};
  ResolveKeyNeighbours(key, r);
  for (int n = 1; n < 4; n++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(r[n].c[i], k.c[i]);
}

}  // namespace
