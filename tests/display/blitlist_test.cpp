#include "display/blitlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/display/pixeltest.h"

namespace {

class BlitListTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  const TestFormat& F() const { return kTestFormats[std::get<0>(GetParam())]; }
  PlatformSurface* back = nullptr;
  void SetUp() override {
    SetUpDisplay(F(), std::get<1>(GetParam()));
    back = PlatformCreateSurface(800, 600, F().depth, F().r, F().g, F().b);
    SetBackBufferSurface(back);
  }
  void TearDown() override {
    SetBackBufferSurface(nullptr);
    PlatformReleaseSurface(back);
    TearDownDisplay();
  }
};

// Expects `d` to hold `s`'s rectangle (sx, sy, w, h) at (dx, dy) and `old` everywhere else.
void ExpectCopy(const PlatformSurface* d, const PlatformSurface& old, const PlatformSurface* s, int32_t dx, int32_t dy,
                int32_t sx, int32_t sy, int32_t w, int32_t h) {
  for (int32_t y = 0; y < d->height; y++)
    for (int32_t x = 0; x < d->width; x++) {
      bool in = x >= dx && x < dx + w && y >= dy && y < dy + h;
      ASSERT_EQ(GetPixel(d, x, y), in ? GetPixel(s, sx + x - dx, sy + y - dy) : GetPixel(&old, x, y)) << x << "," << y;
    }
}

TEST_P(BlitListTest, ClipTable) {
  struct Case {
    const char* name;
    SlotId dst;
    RectLTRB src, dr;
    int32_t dx, dy, sx, sy, w, h;  // expected copy (w 0: nothing)
  } cases[] = {
      {"plain copy", 61, {2, 3, 12, 8}, {5, 6, 15, 11}, 5, 6, 2, 3, 10, 5},
      {"left -10 copies from source left + 10", 61, {0, 0, 40, 20}, {-10, 5, 30, 25}, 0, 5, 10, 0, 30, 20},
      {"top -4", 61, {0, 0, 40, 20}, {3, -4, 43, 16}, 3, 0, 0, 4, 40, 16},
      {"past the right and bottom", 61, {0, 0, 40, 20}, {50, 25, 90, 45}, 50, 25, 0, 0, 10, 5},
      {"30 past an 800-pixel back buffer", -1, {0, 0, 40, 20}, {790, 0, 830, 20}, 790, 0, 0, 0, 10, 20},
      {"wholly right of the destination", 61, {0, 0, 40, 20}, {60, 0, 100, 20}, 0, 0, 0, 0, 0, 0},
      {"wholly left of the destination", 61, {0, 0, 40, 20}, {-40, 0, 0, 20}, 0, 0, 0, 0, 0, 0},
      {"source outside its surface: refused", 61, {30, 0, 41, 20}, {0, 0, 11, 20}, 0, 0, 0, 0, 0, 0},
      {"source rectangle inverted: refused", 61, {10, 0, 5, 20}, {0, 0, 11, 20}, 0, 0, 0, 0, 0, 0},
      {"source rectangle empty: refused", 61, {10, 0, 10, 20}, {0, 0, 0, 20}, 0, 0, 0, 0, 0, 0},
      {"huge overhang", 61, {0, 0, 40, 20}, {INT_MIN, 0, 40, 20}, 0, 0, 0, 0, 0, 0},
      {"destination slot outside the table", 1024, {0, 0, 40, 20}, {0, 0, 40, 20}, 0, 0, 0, 0, 0, 0},
      {"destination slot -3", -3, {0, 0, 40, 20}, {0, 0, 40, 20}, 0, 0, 0, 0, 0, 0},
  };
  std::mt19937 rng(4);
  PlatformSurface* src = RandomSlot(60, 40, 20, rng);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformSurface* dst = c.dst == -1 ? back : RandomSlot(61, 60, 30, rng);
    if (c.dst == -1)
      for (int32_t y = 0; y < 600; y++)
        for (int32_t x = 0; x < 800; x++) PutPixel(back, x, y, 0);
    std::vector<unsigned char> before = Snapshot(dst);
    PlatformSurface old = *dst;
    old.pixels = before.data();
    BlitCommand list[] = {{c.dst, 60, &c.src, &c.dr, 0}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunBltFastList(list);
    ExpectCopy(dst, old, src, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
    if (dst != back) {
      EXPECT_TRUE(PaddingIntact(dst));
    }
  }
}

// Commands run in order; a missing surface skips only its own command; the key flag leaves key pixels out;
// a list that starts with its end draws nothing.
TEST_P(BlitListTest, ListOrderSkipsAndKey) {
  std::mt19937 rng(5);
  PlatformSurface* a = RandomSlot(70, 8, 8, rng);
  PlatformSurface* b = RandomSlot(71, 8, 8, rng);
  PlatformSurface* d = RandomSlot(72, 16, 8, rng);
  uint32_t key = GetPixel(b, 0, 0);
  PlatformSetColourKey(b, key);
  RectLTRB whole = {0, 0, 8, 8}, left = {0, 0, 8, 8}, right = {8, 0, 16, 8}, over = {4, 0, 12, 8};
  std::vector<unsigned char> before = Snapshot(d);
  BlitCommand empty[] = {{kSlotListEnd, 70, &whole, &left, 0}, {72, 70, &whole, &left, 0}};
  RunBltFastList(empty);
  EXPECT_EQ(Snapshot(d), before);

  BlitCommand list[] = {
      {72, 70, &whole, &left, 0},          // a at the left
      {72, 79, &whole, &right, 0},         // empty source: skipped
      {72, 70, &whole, &right, 0},         // a at the right
      {73, 70, &whole, &left, 0},          // empty destination: skipped
      {72, 71, &whole, &over, kBlitSrcKey},  // b over the middle, key pixels left out
      {kSlotListEnd, 0, nullptr, nullptr, 0},
  };
  RunBltFastList(list);
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 16; x++) {
      uint32_t want = GetPixel(a, x % 8, y);
      if (x >= 4 && x < 12 && GetPixel(b, x - 4, y) != key) want = GetPixel(b, x - 4, y);
      ASSERT_EQ(GetPixel(d, x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(PaddingIntact(d));
}

TEST_P(BlitListTest, Stretch) {
  std::mt19937 rng(6);
  PlatformSurface* s = RandomSlot(80, 20, 10, rng);
  // Twice the size, clipped on the left by 10 destination pixels: the source starts 10 pixels further
  // right, unscaled, and the rest is stretched over the clipped destination.
  struct Case {
    RectLTRB src, dr;
    RectLTRB wantSrc, wantDst;  // wantDst empty: nothing drawn
    uint32_t flags;
  } cases[] = {
      {{0, 0, 20, 10}, {0, 0, 40, 20}, {0, 0, 20, 10}, {0, 0, 40, 20}, 0},
      {{0, 0, 20, 10}, {-10, 0, 30, 20}, {10, 0, 20, 10}, {0, 0, 30, 20}, 0},
      // Past the right by 10: the source loses 10 columns (unscaled), the destination ends at the limit.
      {{0, 0, 20, 10}, {20, 0, 60, 20}, {0, 0, 10, 10}, {20, 0, 50, 20}, 0},
      // Past the right by 20 at twice the size: no source column is left, nothing is drawn.
      {{0, 0, 20, 10}, {30, 5, 70, 25}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {{0, 0, 20, 10}, {5, 5, 15, 10}, {0, 0, 20, 10}, {5, 5, 15, 10}, 0},  // a reduction
      {{0, 0, 20, 10}, {3, 2, 40, 29}, {0, 0, 20, 10}, {3, 2, 40, 29}, 0},  // ratios that do not divide
      {{1, 0, 20, 10}, {1, 1, 8, 4}, {1, 0, 20, 10}, {1, 1, 8, 4}, kStretchSrcKey},
      // The key flag acts only with smoothing, which a list never asks for: key pixels are copied too.
      {{0, 0, 20, 10}, {0, 0, 40, 20}, {0, 0, 20, 10}, {0, 0, 40, 20}, kStretchSrcKey},
      {{0, 0, 20, 10}, {3, 2, 10, 9}, {0, 0, 20, 10}, {3, 2, 10, 9}, 0},  // steps of 2.857 and 1.428
      {{0, 0, 20, 10}, {-30, 0, 10, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},  // source pulled past its right
      {{0, 0, 21, 10}, {0, 0, 40, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},   // source outside its surface
  };
  for (const Case& c : cases) {
    PlatformSurface* d = RandomSlot(81, 50, 30, rng);
    uint32_t key = GetPixel(s, 3, 3);
    PlatformSetColourKey(s, key);
    std::vector<unsigned char> before = Snapshot(d);
    PlatformSurface old = *d;
    old.pixels = before.data();
    StretchCommand list[] = {{81, 80, &c.src, &c.dr, c.flags}, {kSlotListEnd, 0, nullptr, nullptr, 0}};
    RunStretchBltList(list);
    const RectLTRB &ws = c.wantSrc, &wd = c.wantDst;
    int32_t sw = ws.right - ws.left, sh = ws.bottom - ws.top, dw = wd.right - wd.left, dh = wd.bottom - wd.top;
    // The stretch's 14-bit steps (no reduction here reaches 4, so nothing is averaged); the copy keeps the
    // channel bits only.
    int64_t stepX = dw > 0 ? (int64_t)((double)sw / dw * 16384) : 0;
    int64_t stepY = dh > 0 ? (int64_t)((double)sh / dh * 16384) : 0;
    uint32_t keep = DisplayPixelFormat.RMask | DisplayPixelFormat.GMask | DisplayPixelFormat.BMask;
    for (int32_t y = 0; y < 30; y++)
      for (int32_t x = 0; x < 50; x++) {
        uint32_t want = GetPixel(&old, x, y);
        if (dw > 0 && x >= wd.left && x < wd.right && y >= wd.top && y < wd.bottom)
          want = GetPixel(s, ws.left + (int32_t)((x - wd.left) * stepX >> 14),
                          ws.top + (int32_t)((y - wd.top) * stepY >> 14)) & keep;
        ASSERT_EQ(GetPixel(d, x, y), want) << x << "," << y;
      }
    EXPECT_TRUE(PaddingIntact(d));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BlitListTest, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0)),
                         FormatName);

// The surface layer's own refusals and overlapping copies.
TEST(Surface, Refusals) {
  PlatformSurface* a = PlatformCreateSurface(10, 10, 32, 0xFF0000, 0xFF00, 0xFF);
  PlatformSurface* b = PlatformCreateSurface(10, 10, 16, 0xF800, 0x07E0, 0x1F);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(PlatformCreateSurface(0, 1, 32, 1, 2, 4), nullptr);
  EXPECT_EQ(PlatformCreateSurface(1, 1, 8, 1, 2, 4), nullptr);
  EXPECT_EQ(PlatformCreateSurface(INT_MAX, INT_MAX, 32, 1, 2, 4), nullptr);
  EXPECT_EQ(PlatformBltFast(a, 0, 0, b, nullptr, 0), 0) << "depths differ";
  PlatformRect r = {0, 0, 5, 5};
  EXPECT_EQ(PlatformBltFast(a, 6, 0, a, &r, 0), 0) << "destination outside";
  EXPECT_EQ(PlatformBltFast(a, -1, 0, a, &r, 0), 0) << "destination outside";
  EXPECT_EQ(PlatformBltFast(a, INT_MAX, 0, a, &r, 0), 0);
  ASSERT_TRUE(PlatformLockSurface(a, nullptr, nullptr));
  EXPECT_EQ(PlatformLockSurface(a, nullptr, nullptr), 0) << "locked twice";
  EXPECT_EQ(PlatformBltFast(a, 5, 5, a, &r, 0), 0) << "busy";
  EXPECT_EQ(PlatformFillRect(a, nullptr, 0), 0) << "busy";
  PlatformUnlockSurface(a);
  PlatformRect bad[] = {{0, 0, 0, 5}, {3, 0, 2, 5}, {0, 0, 11, 5}, {0, -1, 5, 5}, {0, 0, 5, 11}};
  for (const PlatformRect& q : bad) {
    EXPECT_EQ(PlatformBltFast(a, 0, 0, a, &q, 0), 0);
    EXPECT_EQ(PlatformBlt(a, &q, a, &r, 0), 0);
    EXPECT_EQ(PlatformBlt(a, &r, a, &q, 0), 0);
    EXPECT_EQ(PlatformFillRect(a, &q, 0), 0);
  }
  PlatformReleaseSurface(a);
  PlatformReleaseSurface(b);
  PlatformReleaseSurface(nullptr);
}

// A copy within one surface onto an overlapping place gives the picture as it was before the copy.
TEST(Surface, OverlappingCopies) {
  std::mt19937 rng(9);
  for (int dir = 0; dir < 4; dir++) {
    PlatformSurface* s = PlatformCreateSurface(12, 9, 24, 0xFF0000, 0xFF00, 0xFF);
    for (int32_t y = 0; y < 9; y++)
      for (int32_t x = 0; x < 12; x++) PutPixel(s, x, y, rng() & 0xFFFFFF);
    std::vector<unsigned char> before = Snapshot(s);
    PlatformSurface old = *s;
    old.pixels = before.data();
    int32_t dx = dir == 0 ? 1 : dir == 1 ? -1 : 0, dy = dir == 2 ? 1 : dir == 3 ? -1 : 0;
    PlatformRect r = {2, 2, 9, 7};
    ASSERT_EQ(PlatformBltFast(s, 2 + dx, 2 + dy, s, &r, 0), 1);
    for (int32_t y = 2; y < 7; y++)
      for (int32_t x = 2; x < 9; x++) ASSERT_EQ(GetPixel(s, x + dx, y + dy), GetPixel(&old, x, y));
    PlatformReleaseSurface(s);
  }
}

}  // namespace
