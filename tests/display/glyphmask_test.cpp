// Glyph masks: clipping on every side at every depth, the colour packing, and the vector bodies against the
// plain ones.
#include <gtest/gtest.h>

#include <random>

#include "display/glyphmask.h"
#include "tests/display/pixeltest.h"

namespace {

class GlyphMaskTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override { SetUpDisplay(kTestFormats[std::get<0>(GetParam())], std::get<1>(GetParam())); }
  void TearDown() override { TearDownDisplay(); }
};

uint32_t Packed(uint32_t rgb) { return PackPixel(&DisplayPixelFormat, rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF); }

// A glyph of w x h whose byte (x, y) is non-zero in a checker of levels 1..64, stride w + 3.
struct Glyph {
  int32_t w, h, stride;
  std::vector<uint8_t> bits;
  Glyph(int32_t w_, int32_t h_) : w(w_), h(h_), stride(w_ + 3), bits((size_t)(w_ + 3) * h_, 0) {
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) bits[(size_t)y * stride + x] = (x + y) % 2 ? (uint8_t)(1 + (x * 7 + y) % 64) : 0;
  }
  bool On(int32_t x, int32_t y) const { return bits[(size_t)y * stride + x] != 0; }
};

TEST_P(GlyphMaskTest, ClipsOnEverySideAndPaintsEveryNonZeroByte) {
  std::mt19937 rng(7);
  const Glyph g(9, 7);
  const struct {
    int32_t x, y;
    int drawn;
  } cases[] = {
      {5, 4, 1},    // inside
      {-3, 2, 1},   // left overhang: from bitmap column 3 on
      {4, -2, 1},   // top overhang: from bitmap row 2 on
      {-3, -2, 1},  // both
      {26, 3, 1},   // past the right edge
      {3, 17, 1},   // past the bottom
      {26, 17, 1},  // past both
      {30, 3, 0},   // at the right edge: nothing
      {3, 20, 0},   // at the bottom edge: nothing
      {-9, 3, 0},   // wholly left
      {3, -7, 0},   // wholly above
  };
  for (const auto& c : cases) {
    PlatformSurface* s = RandomSlot(20, 30, 20, rng);
    ASSERT_NE(s, nullptr);
    std::vector<unsigned char> before = Snapshot(s);
    EXPECT_EQ(DrawGlyphMask(20, 5, g.w, g.stride, g.bits.data(), c.x, c.y, g.h), c.drawn) << c.x << "," << c.y;
    uint32_t colour = Packed(TextColourTable[5]);
    for (int32_t y = 0; y < s->height; y++)
      for (int32_t x = 0; x < s->width; x++) {
        int32_t gx = x - c.x, gy = y - c.y;
        bool painted = gx >= 0 && gy >= 0 && gx < g.w && gy < g.h && g.On(gx, gy);
        uint32_t old = 0;
        for (int i = 0; i < Bpp(s); i++) old |= (uint32_t)before[(size_t)y * s->pitch + x * Bpp(s) + i] << (8 * i);
        ASSERT_EQ(GetPixel(s, x, y), painted ? colour : old) << c.x << "," << c.y << " at " << x << "," << y;
      }
    EXPECT_TRUE(PaddingIntact(s));
    ReleaseSlot(20);
  }
}

TEST_P(GlyphMaskTest, IndexOutsideTheTablePaintsColourZeroAndEmptySlotsDrawNothing) {
  ASSERT_TRUE(CreateSlotSurface(21, 8, 8));
  const uint8_t one[4] = {64, 0, 0, 0};
  EXPECT_EQ(DrawGlyphMask(21, 200, 1, 4, one, 2, 2, 1), 1);
  EXPECT_EQ(GetPixel(SlotSurface(21), 2, 2), Packed(TextColourTable[0]));
  EXPECT_EQ(DrawGlyphMask(21, 16, 1, 4, one, 3, 2, 1), 1);  // 16: the second set, white again
  EXPECT_EQ(GetPixel(SlotSurface(21), 3, 2), Packed(0xFFFFFF));
  EXPECT_EQ(DrawGlyphMask(22, 0, 1, 4, one, 0, 0, 1), 0);
  EXPECT_EQ(DrawGlyphMask(21, 0, 0, 4, one, 0, 0, 1), 0);
  EXPECT_EQ(DrawGlyphMask(21, 0, 1, 4, nullptr, 0, 0, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, GlyphMaskTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0, 1)), FormatName);

TEST(GlyphMaskColour, Index2On565) {
  SetUpDisplay(kTestFormats[0], 0);
  ASSERT_TRUE(CreateSlotSurface(20, 4, 4));
  const uint8_t one[4] = {1, 0, 0, 0};
  ASSERT_EQ(DrawGlyphMask(20, 2, 1, 4, one, 0, 0, 1), 1);
  EXPECT_EQ(GetPixel(SlotSurface(20), 0, 0), 0x04DDu);
  TearDownDisplay();
}

// The vector bodies give the plain bodies' bytes for every width remainder and alignment.
TEST(GlyphMaskBodies, VectorEqualsPlain) {
  std::mt19937 rng(3);
  for (int bytes : {2, 4}) {
    for (int32_t w = 1; w <= 37; w++) {
      const int32_t h = 5, stride = (w + 3) & ~3, pitch = 64 * bytes + 8;
      std::vector<uint8_t> bits((size_t)stride * h);
      for (auto& b : bits) b = rng() % 3 ? 0 : (uint8_t)(rng() % 65);
      std::vector<unsigned char> a((size_t)pitch * h), b((size_t)pitch * h);
      for (auto& v : a) v = (unsigned char)rng();
      b = a;
      int32_t offset = (int32_t)(rng() % 5) * bytes;
      GlyphMaskJob job{a.data() + offset, pitch, bits.data(), stride, w, h, 0x89ABCDEFu & (bytes == 2 ? 0xFFFF : ~0u)};
      GlyphMaskJob job2 = job;
      job2.dst = b.data() + offset;
      if (bytes == 2) {
        DrawGlyphMask16(&job);
        DrawGlyphMask16Mmx(&job2);
      } else {
        DrawGlyphMask24or32(&job, 4);
        DrawGlyphMask32Mmx(&job2);
      }
      ASSERT_EQ(a, b) << bytes << " bytes, width " << w;
    }
  }
}

}  // namespace
