#include "display/loaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "display/wip.h"
#include "tests/display/pixeltest.h"
#include "tests/testutil.h"
#include "tools/lib/wipwrite.h"

namespace {

// A 24-bit frame of one colour (blue, green, red), optionally with a pure-green square in its corner.
WipFrameData Solid(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r, int32_t x = 0, int32_t y = 0,
                   uint32_t transparent = 0) {
  WipFrameData f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.transparent = transparent;
  size_t n = (size_t)w * h;
  f.pixels.resize(n * 3);
  if (n == 0) return f;  // an empty frame: no planes to fill
  memset(f.pixels.data(), b, n);
  memset(f.pixels.data() + n, g, n);
  memset(f.pixels.data() + 2 * n, r, n);
  return f;
}

// Makes the pixel at (px, py) of a planar frame pure green.
void MakeGreen(WipFrameData* f, uint32_t px, uint32_t py) {
  size_t n = (size_t)f->width * f->height, i = (size_t)py * f->width + px;
  f->pixels[i] = 0;
  f->pixels[n + i] = 255;
  f->pixels[2 * n + i] = 0;
}

class LoadersTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir;
  void SetUp() override { SetUpDisplay(kTestFormats[GetParam()], 1); }
  void TearDown() override { TearDownDisplay(); }
  std::string Write(const char* name, uint16_t depth, const std::vector<WipFrameData>& frames) {
    std::string path = dir / name, error;
    EXPECT_TRUE(WriteWipFile(path.c_str(), depth, frames, &error)) << error;
    return path;
  }
  uint32_t Px(uint8_t b, uint8_t g, uint8_t r) { return PackPixel(&DisplayPixelFormat, b, g, r); }
};

TEST_P(LoadersTest, FrameIntoSlotAndReuse) {
  std::string p = Write("a.wip", 24, {Solid(6, 4, 10, 20, 30), Solid(3, 2, 200, 100, 50, 5, 7, 1)});
  ASSERT_EQ(LoadWipToSurface(3, 1, nullptr, p.c_str()), 1);
  PlatformSurface* s = SlotSurface(3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 6);
  EXPECT_EQ(s->height, 4);
  EXPECT_EQ(GetPixel(s, 5, 3), Px(10, 20, 30));
  EXPECT_EQ(SlotSources[3].kind, (uint32_t)kSlotSourceFrame);
  EXPECT_EQ(SlotSources[3].frame, 1u);
  EXPECT_STREQ(SlotSources[3].file, p.c_str());
  EXPECT_STREQ(SlotSources[3].archive, "");
  // The same size again keeps the surface.
  ASSERT_EQ(LoadWipToSurface(3, 1, "", p.c_str()), 1);
  EXPECT_EQ(SlotSurface(3), s);
  // Another size replaces it; the WithInfo variant hands back the record and the depth.
  WipFrameRecord rec;
  uint32_t depth = 0;
  ASSERT_EQ(LoadWipToSurfaceWithInfo(3, 2, &rec, &depth, nullptr, p.c_str()), 1);
  EXPECT_EQ(SlotSurface(3)->width, 3);
  EXPECT_EQ(rec.x, 5);
  EXPECT_EQ(rec.y, 7);
  EXPECT_EQ(rec.transparent, 1u);
  EXPECT_EQ(depth, 24u);
  EXPECT_EQ(SlotSources[3].frame, 2u);
  EXPECT_EQ(GetPixel(SlotSurface(3), 0, 0), Px(200, 100, 50));
}

TEST_P(LoadersTest, RefusedLikeAMissingFile) {
  std::string p = Write("a.wip", 24, {Solid(4, 4, 1, 2, 3)});
  std::string junk = dir / "junk.wip";
  WriteBytes(junk, {'W', 'I', 'P', 'F', 1, 0, 24, 0, 0xFF, 0xFF, 0xFF, 0x7F});
  WipFrameRecord rec = {};
  rec.x = 77;
  uint32_t depth = 99;
  struct Case {
    SlotId slot;
    uint32_t frame;
    std::string name;
  } cases[] = {{-1, 1, p}, {1024, 1, p}, {5, 0, p}, {5, 2, p}, {5, 1, dir / "none.wip"}, {5, 1, junk}};
  for (const Case& c : cases) {
    EXPECT_EQ(LoadWipToSurfaceWithInfo(c.slot, c.frame, &rec, &depth, nullptr, c.name.c_str()), 0) << c.name;
    if (c.frame == 1) {
      EXPECT_EQ(LoadWipWithOverlays(c.slot, 1, nullptr, c.name.c_str()), 0) << c.name;
    }
  }
  EXPECT_EQ(rec.x, 77);
  EXPECT_EQ(depth, 99u);
  EXPECT_EQ(SlotSurface(5), nullptr);
  EXPECT_EQ(SlotSizes[5].inUse, 0u);
  EXPECT_EQ(LoadWipToSurface(5, 1, nullptr, nullptr), 0);
  // No display: nothing is made.
  DisplayDepth = 0;
  EXPECT_EQ(LoadWipToSurface(5, 1, nullptr, p.c_str()), 0);
}

TEST_P(LoadersTest, OverlaysInOrderAndGreen) {
  WipFrameData second = Solid(4, 4, 0, 0, 200, 1, 1, 1);  // transparent: its green pixel is left out
  MakeGreen(&second, 0, 0);
  WipFrameData third = Solid(2, 2, 0, 200, 0, 6, 6, 0);  // bit 1: not asked for
  WipFrameData fourth = Solid(3, 3, 200, 0, 0, 3, 3, 0);  // opaque: green copied, drawn after the second
  MakeGreen(&fourth, 2, 2);
  std::string p = Write("c.wip", 24, {Solid(8, 8, 10, 10, 10), second, third, fourth});

  ASSERT_EQ(LoadWipWithOverlays(2, 0, nullptr, p.c_str()), 1);
  EXPECT_EQ(SlotSources[2].kind, (uint32_t)kSlotSourceFrame);
  EXPECT_EQ(GetPixel(SlotSurface(2), 1, 1), Px(10, 10, 10));

  ASSERT_EQ(LoadWipWithOverlays(2, 5, nullptr, p.c_str()), 1);
  PlatformSurface* s = SlotSurface(2);
  EXPECT_EQ(SlotSources[2].kind, (uint32_t)kSlotSourceComposition);
  EXPECT_EQ(SlotSources[2].parameter, 5u);
  EXPECT_STREQ(SlotSources[2].file, p.c_str());
  EXPECT_EQ(GetPixel(s, 0, 0), Px(10, 10, 10));   // base
  EXPECT_EQ(GetPixel(s, 1, 1), Px(10, 10, 10));   // second frame's green left out
  EXPECT_EQ(GetPixel(s, 2, 2), Px(0, 0, 200));    // second frame
  EXPECT_EQ(GetPixel(s, 3, 3), Px(200, 0, 0));    // fourth drawn over the second
  EXPECT_EQ(GetPixel(s, 4, 4), Px(200, 0, 0));
  EXPECT_EQ(GetPixel(s, 5, 5), Px(0, 255, 0));    // fourth frame's green copied
  EXPECT_EQ(GetPixel(s, 6, 6), Px(10, 10, 10));   // third frame not drawn

  // A bit naming a frame the file lacks fails, keeping what was drawn before it.
  ASSERT_EQ(LoadWipWithOverlays(2, 1u | 1u << 20, nullptr, p.c_str()), 0);
  EXPECT_EQ(GetPixel(SlotSurface(2), 2, 2), Px(0, 0, 200));
  EXPECT_EQ(GetPixel(SlotSurface(2), 5, 5), Px(10, 10, 10));
}

TEST_P(LoadersTest, OverlayLargerThanTheBaseIsClipped) {
  std::string p = Write("big.wip", 24, {Solid(4, 4, 1, 1, 1), Solid(16, 16, 9, 9, 9, -3, 2, 0)});
  ASSERT_EQ(LoadWipWithOverlays(1, 1, nullptr, p.c_str()), 1);
  EXPECT_EQ(GetPixel(SlotSurface(1), 0, 1), Px(1, 1, 1));
  EXPECT_EQ(GetPixel(SlotSurface(1), 3, 3), Px(9, 9, 9));
}

TEST_P(LoadersTest, EmptyFramesLoadAndDrawNothing) {
  // A 0 x 0 overlay between two others: passed over, the sequence goes on.
  std::string p = Write("e.wip", 24, {Solid(8, 8, 10, 10, 10), Solid(0, 0, 0, 0, 0, 1, 1), Solid(0, 5, 1, 1, 1),
                                      Solid(2, 2, 0, 0, 200, 3, 3)});
  ASSERT_EQ(LoadWipWithOverlays(2, 7, nullptr, p.c_str()), 1);
  EXPECT_EQ(GetPixel(SlotSurface(2), 1, 1), Px(10, 10, 10));
  EXPECT_EQ(GetPixel(SlotSurface(2), 3, 3), Px(0, 0, 200));
  // An empty first frame loads as an empty picture: the slot holds nothing, with or without overlays.
  std::string q = Write("f.wip", 24, {Solid(0, 0, 0, 0, 0), Solid(2, 2, 0, 0, 200)});
  ASSERT_EQ(LoadWipToSurface(4, 2, nullptr, q.c_str()), 1);
  ASSERT_NE(SlotSurface(4), nullptr);
  WipFrameRecord rec = {};
  rec.width = 99;
  ASSERT_EQ(LoadWipToSurfaceWithInfo(4, 1, &rec, nullptr, nullptr, q.c_str()), 1);
  EXPECT_EQ(rec.width, 0u);
  EXPECT_EQ(SlotSurface(4), nullptr);
  EXPECT_EQ(SlotSizes[4].inUse, 0u);
  EXPECT_EQ(LoadWipWithOverlays(4, 1, nullptr, q.c_str()), 1);
  EXPECT_EQ(SlotSurface(4), nullptr);
  // An empty mask loads too.
  WipFrameData m;
  m.palette.assign(1024, 0);
  std::string r = Write("e.msk", 8, {m});
  void* raw = nullptr;
  unsigned char* aligned = nullptr;
  ASSERT_EQ(LoadMaskImage(nullptr, r.c_str(), 1, &raw, &aligned), 1);
  EXPECT_NE(aligned, nullptr);
  free(raw);
}

TEST_P(LoadersTest, AStreamThatEndsEarlyLeavesTheRestOfTheFrameBlack) {
  // 8 bits: rows 0-1 are index 1 (red); the record then claims 4 rows. Palette entry 0 is white, yet the
  // rows the stream never reached are black.
  WipFrameData f;
  f.width = 4;
  f.height = 2;
  f.pixels.assign(8, 1);
  f.palette.assign(1024, 0);
  f.palette[0] = f.palette[1] = f.palette[2] = 255;
  f.palette[4 + 2] = 200;
  std::vector<unsigned char> bytes;
  std::string error;
  ASSERT_TRUE(BuildWipFile(8, {f}, &bytes, &error)) << error;
  bytes[8 + 4] = 4;  // frame 1's height
  std::string p = dir / "short.wip";
  WriteBytes(p, bytes);
  ASSERT_EQ(LoadWipToSurface(6, 1, nullptr, p.c_str()), 1);
  PlatformSurface* s = SlotSurface(6);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->height, 4);
  EXPECT_EQ(GetPixel(s, 3, 1), Px(0, 0, 200));
  EXPECT_EQ(GetPixel(s, 0, 2), Px(0, 0, 0));
  EXPECT_EQ(GetPixel(s, 3, 3), Px(0, 0, 0));
  // The same at 24 bits: the stream's 24 bytes fill the 36-byte planes in order (blue 8 x 50 and 4 x 60,
  // green 4 x 60 and 8 x 70), and the red plane it never reaches is 0.
  std::vector<unsigned char> b24;
  ASSERT_TRUE(BuildWipFile(24, {Solid(4, 2, 50, 60, 70)}, &b24, &error)) << error;
  b24[8 + 4] = 3;
  WriteBytes(p, b24);
  ASSERT_EQ(LoadWipToSurface(6, 1, nullptr, p.c_str()), 1);
  EXPECT_EQ(SlotSurface(6)->height, 3);
  EXPECT_EQ(GetPixel(SlotSurface(6), 0, 0), Px(50, 60, 0));
  EXPECT_EQ(GetPixel(SlotSurface(6), 3, 2), Px(60, 70, 0));
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadersTest, ::testing::Range(0, 4),
                         [](const auto& info) { return std::string(kTestFormats[info.param].name); });

TEST(LoadMaskImageTest, EightBitOnly) {
  TempDir dir;
  WipFrameData m;
  m.width = 5;
  m.height = 3;
  for (int i = 0; i < 15; i++) m.pixels.push_back((unsigned char)(i * 17));
  m.palette.assign(kWipPaletteSize, 0x33);
  WipFrameData m2 = m;
  m2.pixels.assign(15, 7);
  std::string mask = dir / "m.msk", rgb = dir / "rgb.wip", error;
  ASSERT_TRUE(WriteWipFile(mask.c_str(), 8, {m, m2}, &error)) << error;
  ASSERT_TRUE(WriteWipFile(rgb.c_str(), 24, {Solid(5, 3, 1, 2, 3)}, &error)) << error;

  void* raw = (void*)0x1;
  unsigned char* aligned = (unsigned char*)0x2;
  EXPECT_EQ(LoadMaskImage(nullptr, rgb.c_str(), 1, &raw, &aligned), 0);
  EXPECT_EQ(LoadMaskImage(nullptr, mask.c_str(), 3, &raw, &aligned), 0);
  EXPECT_EQ(LoadMaskImage(nullptr, (dir / "none.msk").c_str(), 1, &raw, &aligned), 0);
  EXPECT_EQ(raw, (void*)0x1);
  EXPECT_EQ(aligned, (unsigned char*)0x2);

  for (uint32_t frame : {1u, 2u}) {
    ASSERT_EQ(LoadMaskImage("", mask.c_str(), frame, &raw, &aligned), 1);
    EXPECT_EQ((uintptr_t)aligned % 8, 0u);
    EXPECT_GE(aligned, (unsigned char*)raw);
    EXPECT_LT(aligned, (unsigned char*)raw + 8);
    const WipFrameData& want = frame == 1 ? m : m2;
    EXPECT_EQ(std::vector<unsigned char>(aligned, aligned + 15), want.pixels);
    free(raw);
  }
}

}  // namespace
