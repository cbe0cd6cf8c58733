#include "display/surfutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "app/settings.h"
#include "tests/display/pixeltest.h"

namespace {

class SurfUtilTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  const TestFormat& F() const { return kTestFormats[std::get<0>(GetParam())]; }
  void SetUp() override {
    SetUpDisplay(F(), std::get<1>(GetParam()));
    savedFilter = Settings.UseFilt;
  }
  void TearDown() override {
    Settings.UseFilt = savedFilter;
    TearDownDisplay();
  }
  uint32_t savedFilter = 0;
};

// 800 x 600 gives 144 x 108 planes, blue first; 5- and 6-bit channels are widened with low bits 0 (white
// is 248, 252, 248 at 5-6-5). A picture of two halves keeps its halves; with or without the filter.
TEST_P(SurfUtilTest, Thumbnail) {
  const TestFormat& f = F();
  ASSERT_TRUE(CreateSlotSurface(0, 800, 600));
  struct {
    uint32_t fill;  // FillColour 0x00BBGGRR
    uint8_t blue, green, red;
  } colours[] = {
      {0xFFFFFF, 0, 0, 0},  // white: the channel maxima, filled in below
      {0x1080F0, 0x10, 0x80, 0xF0},
  };
  colours[0].blue = f.depth == 16 ? 248 : 255;
  colours[0].green = f.depth == 16 ? (f.g == 0x07E0 ? 252 : 248) : 255;
  colours[0].red = f.depth == 16 ? 248 : 255;
  for (uint32_t filter : {0u, 1u}) {
    Settings.UseFilt = filter;
    for (auto c : colours) {
      ASSERT_TRUE(FillSurface(SlotSurface(0), c.fill));
      uint8_t* out = (uint8_t*)1;
      ASSERT_EQ(CaptureSaveThumbnail(0, &out), 1);
      ASSERT_NE(out, nullptr);
      for (size_t i = 0; i < 144 * 108; i++) {
        ASSERT_EQ(out[i], c.blue) << i;
        ASSERT_EQ(out[144 * 108 + i], c.green) << i;
        ASSERT_EQ(out[2 * 144 * 108 + i], c.red) << i;
      }
      free(out);
    }
    // Left half white, right half black.
    RectLTRB right = {400, 0, 800, 600};
    ASSERT_TRUE(FillSurface(SlotSurface(0), 0xFFFFFF) && FillSlotRect(0, 0, &right));
    uint8_t* out = nullptr;
    ASSERT_EQ(CaptureSaveThumbnail(0, &out), 1);
    for (int32_t y = 0; y < 108; y += 17) {
      EXPECT_EQ(out[y * 144 + 0], colours[0].blue);
      EXPECT_EQ(out[y * 144 + 70], colours[0].blue);
      EXPECT_EQ(out[y * 144 + 73], 0);
      EXPECT_EQ(out[2 * 144 * 108 + y * 144 + 143], 0);
    }
    free(out);
  }
}

// A capture that cannot be made hands out nothing: an empty slot, a slot too small for one pixel, and a
// stretch that fails because the slot is busy.
TEST_P(SurfUtilTest, ThumbnailFailures) {
  uint8_t* out = (uint8_t*)1;
  EXPECT_EQ(CaptureSaveThumbnail(5, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(CreateSlotSurface(5, 5, 100));
  out = (uint8_t*)1;
  EXPECT_EQ(CaptureSaveThumbnail(5, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(CreateSlotSurface(6, 100, 100));
  ASSERT_TRUE(PlatformLockSurface(SlotSurface(6), nullptr, nullptr));
  out = (uint8_t*)1;
  EXPECT_EQ(CaptureSaveThumbnail(6, &out), 0);
  EXPECT_EQ(out, nullptr);
  PlatformUnlockSurface(SlotSurface(6));
  ASSERT_EQ(CaptureSaveThumbnail(6, &out), 1);
  free(out);
}

TEST_P(SurfUtilTest, SurfaceSize) {
  int32_t w = -1, h = -1;
  EXPECT_EQ(GetSurfaceSize(7, &w, &h), 0);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  ASSERT_TRUE(CreateSlotSurface(7, 33, 21));
  EXPECT_EQ(GetSurfaceSize(7, &w, &h), 1);
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 21);
}

// Every byte of the pixels inside the rectangle, clamped to the surface, is complemented (the 5-5-5 top bit
// and the fourth byte at 32 bits too); nothing else changes; twice restores the picture.
TEST_P(SurfUtilTest, Invert) {
  std::mt19937 rng(9);
  PlatformSurface* s = RandomSlot(3, 30, 20, rng);
  ASSERT_TRUE(s);
  int32_t bpp = Bpp(s);
  struct Case {
    RectLTRB rect;
    int want;
    RectLTRB inverted;
  } cases[] = {
      {{5, 3, 17, 11}, 1, {5, 3, 17, 11}},
      {{20, 15, 100, 100}, 1, {20, 15, 30, 20}},   // past the right and bottom: up to the edges
      {{-5, -5, 800, 600}, 1, {0, 0, 30, 20}},     // the screen's size is not this surface's
      {{-10, 0, -1, 5}, 0, {0, 0, 0, 0}},          // wholly left
      {{0, -9, 5, 0}, 0, {0, 0, 0, 0}},            // wholly above
      {{30, 0, 40, 5}, 0, {0, 0, 0, 0}},           // wholly right
      {{4, 4, 4, 9}, 0, {0, 0, 0, 0}},             // empty
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1, {0, 0, 30, 20}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> before = Snapshot(s);
    ASSERT_EQ(InvertSurfaceRect(3, &c.rect), c.want);
    const RectLTRB& r = c.inverted;
    for (int32_t y = 0; y < 20; y++)
      for (int32_t i = 0; i < s->pitch; i++) {
        size_t at = (size_t)y * s->pitch + i;
        bool in = y >= r.top && y < r.bottom && i >= r.left * bpp && i < r.right * bpp;
        ASSERT_EQ(s->pixels[at], in ? (unsigned char)~before[at] : before[at]) << i << "," << y;
      }
    if (c.want) {
      ASSERT_EQ(InvertSurfaceRect(3, &c.rect), 1);
      EXPECT_EQ(Snapshot(s), before);
    }
  }
  PlatformSurface* z = SlotSurface(3);
  PutPixel(z, 0, 0, 0);
  RectLTRB one = {0, 0, 1, 1};
  ASSERT_EQ(InvertSurfaceRect(3, &one), 1);
  EXPECT_EQ(GetPixel(z, 0, 0), bpp == 2 ? 0xFFFFu : bpp == 3 ? 0xFFFFFFu : 0xFFFFFFFFu);
  EXPECT_EQ(InvertSurfaceRect(4, &one), 0) << "empty slot";
  ASSERT_TRUE(PlatformLockSurface(z, nullptr, nullptr));
  EXPECT_EQ(InvertSurfaceRect(3, &one), 0) << "busy";
  PlatformUnlockSurface(z);
}

// The gradient of the text colours: first row exactly the top colour, every channel moving monotonically
// between its ends, the last row one step short of the bottom colour; columns outside the rectangle stay.
TEST_P(SurfUtilTest, Gradient) {
  std::mt19937 rng(4);
  PlatformSurface* s = RandomSlot(3, 16, 30, rng);
  ASSERT_TRUE(s);
  std::vector<unsigned char> before = Snapshot(s);
  PlatformSurface old = *s;
  old.pixels = before.data();
  RectLTRB r = {2, 1, 12, 25};
  uint32_t top = 0x098B65, bottom = 0x037964;
  ASSERT_EQ(FillGradientRows(3, &r, top, bottom), 1);
  auto pack = [](uint32_t rgb) { return PackPixel(&DisplayPixelFormat, rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF); };
  EXPECT_EQ(GetPixel(s, 2, 1), pack(top));
  // Per channel (blue, green, red) in 1/16384 steps: d = trunc((bottom - top) / 24 * 16384).
  int32_t ends[3][2] = {{0x65, 0x64}, {0x8B, 0x79}, {0x09, 0x03}};
  int32_t prev[3] = {0x65, 0x8B, 0x09};
  for (int32_t k = 0; k < 24; k++) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; c++) {
      int64_t d = (int64_t)((double)(ends[c][1] - ends[c][0]) / 24 * 16384);
      int32_t v = (int32_t)(((int64_t)ends[c][0] * 16384 + k * d) >> 14);
      EXPECT_LE(v, std::max(ends[c][0], ends[c][1]));
      EXPECT_GE(v, std::min(ends[c][0], ends[c][1]));
      EXPECT_LE(v, prev[c]) << "every channel falls here";
      prev[c] = v;
      rgb |= (uint32_t)v << (8 * c);
    }
    for (int32_t x = 0; x < 16; x++)
      ASSERT_EQ(GetPixel(s, x, 1 + k), x >= 2 && x < 12 ? pack(rgb) : GetPixel(&old, x, 1 + k)) << k;
  }
  // The last row, one step short of the bottom colour: blue 100.04, green 121.75, red 3.25.
  EXPECT_EQ(prev[0], 0x64);
  EXPECT_EQ(prev[1], 0x79);
  EXPECT_EQ(prev[2], 0x03);
  for (int32_t y : {0, 25, 29})
    for (int32_t x = 0; x < 16; x++) EXPECT_EQ(GetPixel(s, x, y), GetPixel(&old, x, y));
  EXPECT_TRUE(PaddingIntact(s));

  // One row takes the top colour; height 0 fails; a negative height fills nothing and succeeds.
  RectLTRB one = {0, 28, 16, 29};
  ASSERT_EQ(FillGradientRows(3, &one, 0xFF0000, 0x0000FF), 1);
  EXPECT_EQ(GetPixel(s, 15, 28), pack(0xFF0000));
  std::vector<unsigned char> now = Snapshot(s);
  RectLTRB zero = {0, 5, 16, 5}, negative = {0, 9, 16, 5};
  EXPECT_EQ(FillGradientRows(3, &zero, 0, 0xFFFFFF), 0);
  EXPECT_EQ(FillGradientRows(3, &negative, 0, 0xFFFFFF), 1);
  EXPECT_EQ(FillGradientRows(4, &one, 0, 0xFFFFFF), 0) << "empty slot";
  ASSERT_TRUE(PlatformLockSurface(s, nullptr, nullptr));
  EXPECT_EQ(FillGradientRows(3, &r, top, bottom), 0) << "busy";
  PlatformUnlockSurface(s);
  EXPECT_EQ(Snapshot(s), now);
  EXPECT_TRUE(PaddingIntact(s));
}

// Rows are filled one by one: those outside the surface are left out, those inside are filled with the
// colour of their place in the whole rectangle (a glyph cell reaching below the text layer keeps its ink).
TEST_P(SurfUtilTest, GradientRowsOutsideTheSurfaceAreLeftOut) {
  std::mt19937 rng(5);
  PlatformSurface* s = RandomSlot(3, 16, 30, rng);
  ASSERT_TRUE(s);
  auto pack = [](uint32_t rgb) { return PackPixel(&DisplayPixelFormat, rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF); };
  // Row k of a gradient of h rows, per channel in 1/16384 steps.
  auto rowColour = [](uint32_t a, uint32_t b, int64_t h, int64_t k) {
    uint32_t rgb = 0;
    for (int c = 0; c < 3; c++) {
      int32_t x = (int32_t)(a >> (8 * c) & 0xFF), y = (int32_t)(b >> (8 * c) & 0xFF);
      int64_t d = (int64_t)((double)(y - x) / (double)h * 16384);
      rgb |= (uint32_t)(((int64_t)x * 16384 + k * d) >> 14) << (8 * c);
    }
    return rgb;
  };
  const uint32_t a = 0x10E040, b = 0xF02090;
  const struct {
    RectLTRB rect;
    int32_t top, bottom;  // rows filled
  } cases[] = {
      {{2, 20, 12, 31}, 20, 30},    // reaching one row below: the ten rows inside
      {{0, 25, 16, 60}, 25, 30},
      {{3, -4, 9, 6}, 0, 6},        // starting above: the rows from 0 on, in their colours
      {{1, -40, 5, 2}, 0, 2},
      {{0, 30, 16, 40}, 0, 0},      // wholly below
      {{0, -9, 16, -1}, 0, 0},      // wholly above
      {{-1, 3, 5, 9}, 0, 0},        // reaching past the left side: every row refused
      {{10, 3, 17, 9}, 0, 0},       // past the right side
      {{5, 0, 5, 10}, 0, 0},        // empty across
      {{0, INT32_MIN, 16, INT32_MAX}, 0, 30},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> before = Snapshot(s);
    PlatformSurface old = *s;
    old.pixels = before.data();
    ASSERT_EQ(FillGradientRows(3, &c.rect, a, b), 1) << c.rect.top;
    int64_t h = (int64_t)c.rect.bottom - c.rect.top;
    for (int32_t y = 0; y < 30; y++)
      for (int32_t x = 0; x < 16; x++) {
        bool in = y >= c.top && y < c.bottom && x >= c.rect.left && x < c.rect.right;
        ASSERT_EQ(GetPixel(s, x, y), in ? pack(rowColour(a, b, h, (int64_t)y - c.rect.top)) : GetPixel(&old, x, y))
            << c.rect.top << " at " << x << "," << y;
      }
    EXPECT_TRUE(PaddingIntact(s));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfUtilTest, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0, 1)),
                         FormatName);

}  // namespace
