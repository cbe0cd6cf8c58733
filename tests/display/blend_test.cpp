#include "display/blend.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "app/cpu.h"
#include "tests/display/pixeltest.h"

namespace {

// The blend rule written out independently of the bodies.
uint32_t RefBlend(const TestFormat& f, uint32_t p1, uint32_t p2, uint32_t a, uint32_t flags, uint32_t key) {
  if (flags & kBlendKey) {
    bool hit = f.depth == 16 ? (p2 & 0xFFFF) == (key & 0xFFFF) : (p2 & 0xFFFFFF) == key;
    if (hit) return p1;
  }
  uint32_t out = 0;
  for (uint32_t m : {f.r, f.g, f.b}) {
    int sh = __builtin_ctz(m);
    uint32_t max = m >> sh, s1 = (p1 & m) >> sh, s2 = (p2 & m) >> sh;
    uint32_t v = flags & kBlendAdd ? std::min(s1 + s2 * a / 256, max) : (s1 * (256 - a) + s2 * a) / 256;
    out |= v << sh;
  }
  return out;
}

uint32_t Weight(int maskByte, uint32_t alpha) { return maskByte < 0 ? alpha : maskByte ? maskByte + 1 : 0; }

// 0xRRGGBB as a FillColour (0x00BBGGRR).
uint32_t Fill(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

class BlendTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  const TestFormat& F() const { return kTestFormats[std::get<0>(GetParam())]; }
  void SetUp() override { SetUpDisplay(F(), std::get<1>(GetParam())); }
  void TearDown() override { TearDownDisplay(); }
  uint32_t Pack(uint32_t rgb) const { return FillColourToPixel(&DisplayPixelFormat, Fill(rgb)); }
};

// One table of value cases: surfaces 37 x 3 (an odd width, longer than one vector step) filled with one
// colour each; the whole rectangle is blended and every pixel checked.
TEST_P(BlendTest, ValueTable) {
  struct Case {
    const char* name;
    uint32_t c1, c2, alpha;
    int maskByte;  // -1: no mask
    uint32_t flags;
    bool keyHit;    // source 2's key is set to c2's pixel (else to a colour that never occurs)
    uint32_t want;  // 0xRRGGBB at depth 24 and 32
  } cases[] = {
      {"alpha 0 gives source 1", 0x102030, 0xF0E0D0, 0, -1, 0, false, 0x102030},
      {"alpha 256 gives source 2", 0x102030, 0xF0E0D0, 256, -1, 0, false, 0xF0E0D0},
      {"alpha above 256 counts as 256", 0x102030, 0xF0E0D0, 5000, -1, 0, false, 0xF0E0D0},
      {"255 and 0 at 128 round down", 0xFFFFFF, 0x000000, 128, -1, 0, false, 0x7F7F7F},
      {"200 and 100 at 1 round down", 0xC8C8C8, 0x646464, 1, -1, 0, false, 0xC7C7C7},
      {"rising mix rounds down", 0x000000, 0xFFFFFF, 255, -1, 0, false, 0xFEFEFE},
      {"mask 0 keeps source 1", 0x102030, 0xF0E0D0, 256, 0, kBlendMask, false, 0x102030},
      {"mask 255 gives source 2", 0x102030, 0xF0E0D0, 0, 255, kBlendMask, false, 0xF0E0D0},
      {"mask 1 weighs by 2/256", 0x000000, 0xFFFFFF, 0, 1, kBlendMask, false, 0x010101},
      {"mask 127 weighs by 128/256", 0xFFFFFF, 0x000000, 0, 127, kBlendMask, false, 0x7F7F7F},
      {"additive clamps", 0x80FF10, 0x900120, 256, -1, kBlendAdd, false, 0xFFFF30},
      {"additive weighs source 2", 0x101010, 0xFFFFFF, 128, -1, kBlendAdd, false, 0x8F8F8F},
      {"additive at 0 keeps source 1", 0x101010, 0xFFFFFF, 0, -1, kBlendAdd, false, 0x101010},
      {"additive through mask 255", 0x202020, 0x404040, 0, 255, kBlendAdd | kBlendMask, false, 0x606060},
      {"additive through mask 0", 0x202020, 0x404040, 256, 0, kBlendAdd | kBlendMask, false, 0x202020},
      {"key wins over the mix", 0x102030, 0xF0E0D0, 256, -1, kBlendKey, true, 0x102030},
      {"key wins over the addition", 0x102030, 0xF0E0D0, 256, -1, kBlendKey | kBlendAdd, true, 0x102030},
      {"key wins over the mask", 0x102030, 0xF0E0D0, 0, 255, kBlendKey | kBlendMask, true, 0x102030},
      {"other key: the mix", 0x102030, 0xF0E0D0, 256, -1, kBlendKey, false, 0xF0E0D0},
  };
  const TestFormat& f = F();
  const int32_t W = 37, H = 3;
  std::vector<uint8_t> mask(W * H);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CreateSlotSurface(10, W, H));
    ASSERT_TRUE(CreateSlotSurface(11, W, H));
    ASSERT_TRUE(CreateSlotSurface(12, W, H));
    PlatformSurface *s1 = SlotSurface(10), *s2 = SlotSurface(11), *d = SlotSurface(12);
    RectLTRB all = {0, 0, W, H};
    ASSERT_TRUE(FillSlotRect(10, Fill(c.c1), &all));
    ASSERT_TRUE(FillSlotRect(11, Fill(c.c2), &all));
    uint32_t p2plain = GetPixel(s2, 0, 0);
    // Bits outside the masks are set in the sources: the output has them 0, a keyed pixel keeps them.
    uint32_t extra1 = f.depth == 32 ? 0x5A000000 : f.depth == 16 && f.r == 0x7C00 ? 0x8000 : 0;
    uint32_t extra2 = f.depth == 32 ? 0x3C000000 : 0;
    for (int32_t y = 0; y < H; y++)
      for (int32_t x = 0; x < W; x++) {
        PutPixel(s1, x, y, GetPixel(s1, x, y) | extra1);
        PutPixel(s2, x, y, GetPixel(s2, x, y) | extra2);
      }
    MarkPadding(s1);
    MarkPadding(s2);
    MarkPadding(d);
    PlatformSetColourKey(s2, c.keyHit ? p2plain : (f.depth == 16 ? 0xFFFF0001u : 0x01000001u));
    memset(mask.data(), c.maskByte < 0 ? 0xEE : c.maskByte, mask.size());
    ASSERT_EQ(BlendSurfaces(12, 10, 11, 0, 0, 0, 0, 0, 0, W, H, c.alpha, c.maskByte < 0 ? nullptr : mask.data(),
                            c.flags),
              1);
    uint32_t p1 = GetPixel(s1, 0, 0), p2 = GetPixel(s2, 0, 0);
    uint32_t want = c.keyHit ? p1
                             : RefBlend(f, p1, p2, Weight(c.maskByte, std::min(c.alpha, 256u)), c.flags & ~kBlendKey, 0);
    if (f.depth != 16) {
      uint32_t lit = c.keyHit ? (Pack(c.want) | extra1) : Pack(c.want);
      EXPECT_EQ(want, lit) << "reference disagrees with the stated value";
    }
    for (int32_t y = 0; y < H; y++)
      for (int32_t x = 0; x < W; x++) ASSERT_EQ(GetPixel(d, x, y), want) << x << "," << y;
    EXPECT_TRUE(PaddingIntact(d) && PaddingIntact(s1) && PaddingIntact(s2));
    EXPECT_FALSE(s1->locked || s2->locked || d->locked);
    ReleaseSlot(10);
    ReleaseSlot(11);
    ReleaseSlot(12);
  }
}

// Additive clamps at the channel's own maximum: 31 and 63 at 5-6-5, 31 at 5-5-5.
TEST_P(BlendTest, AdditiveClampsAtChannelMaximum) {
  const TestFormat& f = F();
  ASSERT_TRUE(CreateSlotSurface(10, 19, 1));
  ASSERT_TRUE(CreateSlotSurface(11, 19, 1));
  RectLTRB all = {0, 0, 19, 1};
  FillSlotRect(10, Fill(0xF8FCF8), &all);
  FillSlotRect(11, Fill(0x080408), &all);
  ASSERT_TRUE(BlendSurfaces(10, 10, 11, 0, 0, 0, 0, 0, 0, 19, 1, 256, nullptr, kBlendAdd));
  uint32_t want = f.r | f.g | f.b;  // every channel at its maximum
  for (int32_t x = 0; x < 19; x++) EXPECT_EQ(GetPixel(SlotSurface(10), x, 0), want) << x;
}

// Clipping: one table of rectangles against a 30 x 16 destination and 40 x 20 sources; every destination
// pixel is checked (inside the expected rectangle: the reference blend of the shifted sources; outside:
// unchanged).
TEST_P(BlendTest, ClipTable) {
  struct Case {
    int32_t dx, dy, s1x, s1y, s2x, s2y, w, h;
    int32_t ex, ey, ew, eh;  // what is drawn, in the destination
  } cases[] = {
      {-10, 0, 0, 0, 0, 0, 10, 5, 0, 0, 0, 0},      // wholly left of the destination
      {-4, 0, 0, 0, 0, 0, 10, 5, 0, 0, 6, 5},       // 6 columns from source column 4
      {0, -3, 0, 0, 0, 0, 10, 5, 0, 0, 10, 2},      // the same for rows
      {25, 12, 0, 0, 0, 0, 10, 10, 25, 12, 5, 4},   // past the right and bottom
      {30, 0, 0, 0, 0, 0, 10, 5, 0, 0, 0, 0},       // starts at the right edge
      {0, 16, 0, 0, 0, 0, 10, 5, 0, 0, 0, 0},       // starts at the bottom edge
      {0, 0, 35, 0, 0, 0, 10, 5, 0, 0, 5, 5},       // source 1 runs out on the right
      {0, 0, 0, 0, 0, 18, 10, 5, 0, 0, 10, 2},      // source 2 (and the mask) run out at the bottom
      {5, 5, 0, 0, -3, -2, 10, 5, 8, 7, 7, 3},      // source 2 starts before its surface
      {5, 5, -1, 0, 0, 0, 10, 5, 6, 5, 9, 5},       // source 1 starts before its surface
      {2, 3, 1, 1, 4, 4, 26, 12, 2, 3, 26, 12},     // wholly inside
      {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0},         // empty
      {0, 0, 0, 0, 0, 0, -5, 5, 0, 0, 0, 0},        // inverted
      {-2147483647, 0, 0, 0, 0, 0, 2147483647, 5, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 2147483647, 2147483647, 0, 0, 30, 16},
      {3, 0, 2147483647, 0, 0, 0, 10, 5, 0, 0, 0, 0},  // source 1 far outside
      {3, 0, -2147483647, 0, 0, 0, 10, 5, 0, 0, 0, 0},
  };
  const TestFormat& f = F();
  std::mt19937 rng(7);
  std::vector<uint8_t> mask(40 * 20);
  for (auto& m : mask) m = (uint8_t)rng();
  for (uint32_t flags : {0u, (uint32_t)kBlendMask, (uint32_t)(kBlendMask | kBlendAdd | kBlendKey)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " case " << c.dx << "," << c.dy << " " << c.s1x << ","
                                      << c.s1y << " " << c.s2x << "," << c.s2y << " " << c.w << "x" << c.h);
      PlatformSurface* s1 = RandomSlot(20, 40, 20, rng);
      PlatformSurface* s2 = RandomSlot(21, 40, 20, rng);
      PlatformSurface* d = RandomSlot(22, 30, 16, rng);
      ASSERT_TRUE(s1 && s2 && d);
      uint32_t key = GetPixel(s2, 7, 7) & (f.depth == 16 ? 0xFFFF : 0xFFFFFF);
      PlatformSetColourKey(s2, key);
      std::vector<unsigned char> before = Snapshot(d);
      ASSERT_EQ(BlendSurfaces(22, 20, 21, c.dx, c.dy, c.s1x, c.s1y, c.s2x, c.s2y, c.w, c.h, 100, mask.data(), flags), 1);
      for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 30; x++) {
          uint32_t got = GetPixel(d, x, y);
          if (x >= c.ex && x < c.ex + c.ew && y >= c.ey && y < c.ey + c.eh) {
            int32_t x1 = c.s1x + (x - c.dx), y1 = c.s1y + (y - c.dy), x2 = c.s2x + (x - c.dx), y2 = c.s2y + (y - c.dy);
            int mb = flags & kBlendMask ? mask[(size_t)y2 * 40 + x2] : -1;
            ASSERT_EQ(got, RefBlend(f, GetPixel(s1, x1, y1), GetPixel(s2, x2, y2), Weight(mb, 100), flags, key))
                << x << "," << y;
          } else {
            size_t at = (size_t)y * d->pitch + (size_t)x * Bpp(d);
            ASSERT_EQ(0, memcmp(&d->pixels[at], &before[at], (size_t)Bpp(d))) << "outside changed at " << x << "," << y;
          }
        }
      EXPECT_TRUE(PaddingIntact(d));
    }
  }
}

// In place: the destination is source 1 at the same place (one lock, unlocked once); one slot in all three
// roles leaves the picture as the blend of it with itself; a destination overlapping a different rectangle
// of its own source reads the picture as it was before the call.
TEST_P(BlendTest, InPlace) {
  const TestFormat& f = F();
  std::mt19937 rng(11);
  std::vector<uint8_t> mask(33 * 9);
  for (auto& m : mask) m = (uint8_t)rng();
  for (uint32_t flags = 0; flags < 8; flags++) {
    SCOPED_TRACE(flags);
    PlatformSurface* a = RandomSlot(30, 33, 9, rng);
    PlatformSurface* b = RandomSlot(31, 33, 9, rng);
    uint32_t key = GetPixel(b, 3, 3) & (f.depth == 16 ? 0xFFFF : 0xFFFFFF);
    PlatformSetColourKey(b, key);
    PlatformSurface orig = *a;
    std::vector<unsigned char> pic = Snapshot(a);
    orig.pixels = pic.data();
    ASSERT_EQ(BlendSurfaces(30, 30, 31, 0, 0, 0, 0, 0, 0, 33, 9, 77, mask.data(), flags), 1);
    EXPECT_FALSE(a->locked || b->locked);
    for (int32_t y = 0; y < 9; y++)
      for (int32_t x = 0; x < 33; x++)
        ASSERT_EQ(GetPixel(a, x, y), RefBlend(f, GetPixel(&orig, x, y), GetPixel(b, x, y),
                                              Weight(flags & kBlendMask ? mask[y * 33 + x] : -1, 77), flags, key));

    // Shifted by one pixel right and down onto itself, with the slot as source 2 too.
    pic = Snapshot(a);
    orig.pixels = pic.data();
    PlatformSetColourKey(a, key);
    ASSERT_EQ(BlendSurfaces(30, 31, 30, 1, 1, 0, 0, 0, 0, 32, 8, 77, mask.data(), flags), 1);
    for (int32_t y = 1; y < 9; y++)
      for (int32_t x = 1; x < 33; x++)
        ASSERT_EQ(GetPixel(a, x, y), RefBlend(f, GetPixel(b, x - 1, y - 1), GetPixel(&orig, x - 1, y - 1),
                                              Weight(flags & kBlendMask ? mask[(y - 1) * 33 + x - 1] : -1, 77), flags,
                                              key))
            << x << "," << y;
    for (int32_t x = 0; x < 33; x++) ASSERT_EQ(GetPixel(a, x, 0), GetPixel(&orig, x, 0));
    EXPECT_TRUE(PaddingIntact(a));
  }
}

TEST_P(BlendTest, Refusals) {
  std::mt19937 rng(3);
  PlatformSurface* a = RandomSlot(40, 8, 8, rng);
  PlatformSurface* b = RandomSlot(41, 8, 8, rng);
  PlatformSurface* c = RandomSlot(42, 8, 8, rng);
  std::vector<unsigned char> before = Snapshot(c);
  // An empty slot in any role, or a slot number outside the table.
  EXPECT_EQ(BlendSurfaces(43, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
  EXPECT_EQ(BlendSurfaces(42, 43, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
  EXPECT_EQ(BlendSurfaces(42, 40, 43, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
  EXPECT_EQ(BlendSurfaces(1024, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
  EXPECT_EQ(BlendSurfaces(42, -2, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
  EXPECT_EQ(BlendSurfaces(-1, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0) << "no back buffer yet";
  // The mask flag without a mask.
  EXPECT_EQ(BlendSurfaces(42, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, kBlendMask), 0);
  // A surface that cannot be locked: nothing drawn, every lock taken released.
  for (PlatformSurface* busy : {a, b, c}) {
    ASSERT_TRUE(PlatformLockSurface(busy, nullptr, nullptr));
    EXPECT_EQ(BlendSurfaces(42, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 128, nullptr, 0), 0);
    PlatformUnlockSurface(busy);
    EXPECT_FALSE(a->locked || b->locked || c->locked);
  }
  EXPECT_EQ(Snapshot(c), before);
  // The back buffer serves as a slot once the display hands it over.
  PlatformSurface* back = PlatformCreateSurface(8, 8, DisplayDepth, a->rMask, a->gMask, a->bMask);
  SetBackBufferSurface(back);
  EXPECT_EQ(BlendSurfaces(-1, 40, 41, 0, 0, 0, 0, 0, 0, 8, 8, 256, nullptr, 0), 1);
  EXPECT_EQ(GetPixel(back, 5, 5), RefBlend(F(), GetPixel(a, 5, 5), GetPixel(b, 5, 5), 256, 0, 0));
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(back);
}

INSTANTIATE_TEST_SUITE_P(Depths, BlendTest, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0, 1)),
                         FormatName);

// A buffer of rows with a random pitch, a random start offset and guard bytes on both sides.
struct GuardedRows {
  std::vector<unsigned char> bytes;
  size_t start;
  int32_t pitch, rows;
  static const size_t kGuard = 64;
  GuardedRows(int32_t rowBytes, int32_t rows_, std::mt19937& rng) : rows(rows_) {
    pitch = rowBytes + (int32_t)(rng() % 10);
    start = kGuard + rng() % 16;
    bytes.resize(start + (size_t)pitch * rows + kGuard);
    for (auto& b : bytes) b = (unsigned char)rng();
    for (size_t i = 0; i < start; i++) bytes[i] = kPadByte;
    for (size_t i = start + (size_t)pitch * rows; i < bytes.size(); i++) bytes[i] = kPadByte;
  }
  unsigned char* data() { return bytes.data() + start; }
};

typedef void (*BlendBody)(const BlendJob*);

// Every accelerated body against the plain body on random pictures: random sizes (odd widths among them),
// pitches and offsets, every flag combination, weights at and between the ends, keys that occur.
TEST(BlendBodies, VectorEqualsPlain) {
  struct Named {
    const char* name;
    BlendBody body;
    bool usable;
  };
  std::vector<Named> bodies16 = {{"Mmx", BlendSurfaces16Mmx, true}};
  std::vector<Named> bodies32 = {{"Mmx", BlendSurfaces32Mmx, true}};
#if BRC_VECTOR_X86
  bodies16.push_back({"Sse2", BlendSurfaces16Sse2, true});
  bodies16.push_back({"Avx2", BlendSurfaces16Avx2, CpuHasAvx2() != 0});
  bodies32.push_back({"Sse2", BlendSurfaces32Sse2, true});
  bodies32.push_back({"Avx2", BlendSurfaces32Avx2, CpuHasAvx2() != 0});
#endif
  std::mt19937 rng(12345);
  for (const TestFormat& f : AllTestFormats()) {
    SetUpDisplay(f, 1);
    PixelFormat fmt = DisplayPixelFormat;
    int32_t bpp = PlatformBytesPerPixel(f.depth);
    BlendBody plain = f.depth == 16 ? BlendSurfaces16 : BlendSurfaces32;
    for (const Named& v : f.depth == 16 ? bodies16 : bodies32) {
      if (!v.usable) continue;
      for (int iter = 0; iter < 400; iter++) {
        int32_t w = 1 + (int32_t)(rng() % 70), h = 1 + (int32_t)(rng() % 4);
        uint32_t flags = rng() % 8;
        static const uint32_t alphas[] = {0, 1, 2, 127, 128, 255, 256};
        uint32_t alpha = rng() % 2 ? alphas[rng() % 7] : rng() % 257;
        GuardedRows s1(w * bpp, h, rng), s2(w * bpp, h, rng), d(w * bpp, h, rng), m(w, h, rng);
        // Masks in runs of 1 to 24 bytes, each all 0x00, all 0xFF or random bytes, so that groups of eight
        // equal bytes (the bodies' whole-group cases) come up at every offset, as do lone 0 and 255 bytes.
        for (int32_t y = 0; y < h; y++)
          for (int32_t x = 0; x < w;) {
            int32_t run = 1 + (int32_t)(rng() % 24);
            uint32_t kind = rng() % 3;
            for (; run > 0 && x < w; run--, x++) {
              uint8_t& mb = m.data()[(size_t)y * m.pitch + x];
              mb = kind == 0 ? 0 : kind == 1 ? 255 : (uint8_t)rng();
            }
          }
        bool inPlace = rng() % 3 == 0;
        BlendJob job;
        job.src1 = s1.data();
        job.src1Pitch = s1.pitch;
        job.src2 = s2.data();
        job.src2Pitch = s2.pitch;
        job.mask = flags & kBlendMask ? m.data() : nullptr;
        job.maskPitch = m.pitch;
        job.width = w;
        job.height = h;
        job.alpha = alpha;
        job.flags = flags;
        uint32_t some = 0;
        memcpy(&some, s2.data() + (size_t)(rng() % h) * s2.pitch + (size_t)(rng() % w) * bpp, (size_t)bpp);
        job.key = rng() % 2 ? (f.depth == 16 ? some & 0xFFFF : some & 0xFFFFFF) : (uint32_t)rng();
        job.depth = f.depth;
        job.format = &fmt;
        // Same initial destination for both runs; source 2 and the mask as they were before either body ran.
        const std::vector<unsigned char> s2Before = s2.bytes, mBefore = m.bytes;
        GuardedRows d1 = d, d2 = d;
        GuardedRows s1a = s1, s1b = s1;
        job.dst = inPlace ? s1a.data() : d1.data();
        job.dstPitch = inPlace ? s1a.pitch : d1.pitch;
        if (inPlace) job.src1 = s1a.data();
        plain(&job);
        BlendJob vj = job;
        vj.dst = inPlace ? s1b.data() : d2.data();
        if (inPlace) vj.src1 = s1b.data();
        v.body(&vj);
        ASSERT_EQ(inPlace ? s1a.bytes : d1.bytes, inPlace ? s1b.bytes : d2.bytes)
            << f.name << " " << v.name << " w " << w << " h " << h << " flags " << flags << " alpha " << alpha
            << (inPlace ? " in place" : "");
        ASSERT_EQ(s2.bytes, s2Before) << "source 2 is only read";
        ASSERT_EQ(m.bytes, mBefore) << "the mask is only read";
      }
    }
    TearDownDisplay();
  }
}

}  // namespace
