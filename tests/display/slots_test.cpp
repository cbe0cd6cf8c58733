/*
 * Tests the slot surfaces through their public calls at each of four display formats, with the
 * vector bodies off and on. It covers slot numbering, creation and release, planar upload and the
 * colour key it sets, the clipped overlay write, rectangle fills, and the cursor drawn onto the
 * back buffer. It also checks the plain planar conversion against the vector one. Before each test
 * the fixture sets up a windowless display, and afterwards it frees every slot. Most checks
 * compare each pixel with a value computed from the planar source or from a snapshot taken before
 * the call, and require the row padding to keep its marker byte.
 */
#include "display/slots.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "display/blend.h"
#include "tests/display/pixeltest.h"

namespace {

// The parameter pairs an index into kTestFormats with the vector flag that is passed to
// SetUpDisplay.
class SlotsTest : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  const TestFormat& F() const { return kTestFormats[std::get<0>(GetParam())]; }
  void SetUp() override { SetUpDisplay(F(), std::get<1>(GetParam())); }
  void TearDown() override { TearDownDisplay(); }
};

// A planar image of w x h with random planes (blue, green, red).
std::vector<uint8_t> RandomPlanar(int32_t w, int32_t h, std::mt19937& rng) {
  // The planes follow one another: blue for all w * h pixels, then green, then red, which is the
  // order PlanarPixel reads them in.
  std::vector<uint8_t> p((size_t)w * h * 3);
  for (auto& b : p) b = (uint8_t)rng();
  return p;
}

uint32_t PlanarPixel(const std::vector<uint8_t>& p, int32_t w, int32_t h, int32_t x, int32_t y) {
  size_t plane = (size_t)w * h, i = (size_t)y * w + x;
  return PackPixel(&DisplayPixelFormat, p[i], p[plane + i], p[2 * plane + i]);
}

TEST_P(SlotsTest, SlotNumbersAndSizes) {
  // Valid slots run from 0 to 1023. Slot -1 is refused for creation, and SlotSurface(-1) yields
  // the back buffer, which is null here because the fixture cleared it; so every bad number reads
  // as null.
  for (SlotId bad : {-1, -2, -3, 1024, 5000, INT_MIN, INT_MAX}) {
    EXPECT_EQ(CreateSlotSurface(bad, 4, 4), 0) << bad;
    std::vector<uint8_t> img(48, 1);
    EXPECT_EQ(UploadImageToSlot(bad, 4, 4, img.data(), 1, "a.arc", "b.wip"), 0) << bad;
    EXPECT_EQ(WritePlanarToSlot(img.data(), bad, 4, 4, 0, 0, 0, 0), 0) << bad;
    ReleaseSlot(bad);
    RectLTRB r = {0, 0, 1, 1};
    EXPECT_EQ(FillSlotRect(bad, 0, &r), 0) << bad;
    EXPECT_EQ(SlotSurface(bad), nullptr) << bad;
  }
  // A zero width or a negative height is refused before the slot is marked in use.
  EXPECT_EQ(CreateSlotSurface(0, 0, 4), 0);
  EXPECT_EQ(CreateSlotSurface(0, 4, -1), 0);
  EXPECT_EQ(SlotSizes[0].inUse, 0u);
  ASSERT_EQ(CreateSlotSurface(0, 4, 4), 1);
  ASSERT_EQ(CreateSlotSurface(1023, 3, 2), 1);
  EXPECT_EQ(SlotSizes[1023].inUse, 1u);
  EXPECT_EQ(SlotSizes[1023].width, 3u);
  EXPECT_EQ(SlotSizes[1023].height, 2u);
  PlatformSurface* back = PlatformCreateSurface(8, 8, F().depth, F().r, F().g, F().b);
  SetBackBufferSurface(back);
  EXPECT_EQ(SlotSurface(-1), back);
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(back);
  // No display: nothing is created.
  DisplayDepth = 0;
  // With DisplayDepth 0 creation is refused. TearDownDisplay sets the depth to 0 again, so nothing
  // needs restoring.
  EXPECT_EQ(CreateSlotSurface(5, 4, 4), 0);
}

TEST_P(SlotsTest, CreateTwiceAndRelease) {
  std::mt19937 rng(1);
  ASSERT_EQ(CreateSlotSurface(7, 9, 5), 1);
  PlatformSurface* s = SlotSurface(7);
  EXPECT_EQ(s->colourKey, 0u);
  for (int32_t i = 0; i < s->pitch * s->height; i++) ASSERT_EQ(s->pixels[i], 0) << "new surfaces start black";
  std::vector<uint8_t> img = RandomPlanar(9, 5, rng);
  ASSERT_EQ(UploadImageToSlot(7, 9, 5, img.data(), 2, "chip.arc", "bg01.wip"), 1);
  uint32_t key = s->colourKey;
  std::vector<unsigned char> pic = Snapshot(s);
  // The same size keeps the surface, its picture, its key and its records.
  ASSERT_EQ(CreateSlotSurface(7, 9, 5), 1);
  EXPECT_EQ(SlotSurface(7), s);
  EXPECT_EQ(Snapshot(s), pic);
  EXPECT_EQ(s->colourKey, key);
  EXPECT_STREQ(SlotSources[7].file, "bg01.wip");
  // The display's re-creation: surfaces go, records stay, and a surface made again at the recorded size
  // keeps the source to reload from.
  ReleaseSlotSurfaces();
  EXPECT_EQ(SlotSurface(7), nullptr);
  EXPECT_EQ(SlotSizes[7].inUse, 1u);
  ASSERT_EQ(CreateSlotSurface(7, (int32_t)SlotSizes[7].width, (int32_t)SlotSizes[7].height), 1);
  EXPECT_STREQ(SlotSources[7].file, "bg01.wip");
  // Another size: a new black surface with key 0, and the old picture's source forgotten.
  ASSERT_EQ(UploadImageToSlot(7, 9, 5, img.data(), 2, "chip.arc", "bg01.wip"), 1);
  ASSERT_EQ(CreateSlotSurface(7, 4, 4), 1);
  s = SlotSurface(7);
  EXPECT_EQ(s->colourKey, 0u);
  EXPECT_EQ(GetPixel(s, 0, 0), 0u);
  EXPECT_EQ(SlotSizes[7].width, 4u);
  EXPECT_STREQ(SlotSources[7].file, "");
  EXPECT_STREQ(SlotSources[7].archive, "");
  // Release clears the flag and the file name; releasing an empty slot changes nothing.
  ASSERT_EQ(UploadImageToSlot(7, 4, 4, img.data(), 2, "chip.arc", "x.wip"), 1);
  ReleaseSlot(7);
  EXPECT_EQ(SlotSurface(7), nullptr);
  EXPECT_EQ(SlotSizes[7].inUse, 0u);
  EXPECT_STREQ(SlotSources[7].file, "");
  // A marker value in the record shows that releasing a slot that is already empty leaves the
  // record alone.
  SlotSources[7].frame = 77;
  ReleaseSlot(7);
  EXPECT_EQ(SlotSources[7].frame, 77u);
}

TEST_P(SlotsTest, Upload) {
  std::mt19937 rng(2);
  ASSERT_EQ(CreateSlotSurface(9, 41, 6), 1);
  PlatformSurface* s = SlotSurface(9);
  RectLTRB all = {0, 0, 41, 6};
  ASSERT_EQ(FillSlotRect(9, 0x00123456, &all), 1);
  // The fill is read back from the surface so that the expectation holds at every format. The
  // padding is marked after the fill.
  uint32_t fill = GetPixel(s, 0, 0);
  MarkPadding(s);
  // An image narrower and lower than the surface (odd width, more than one vector step).
  const int32_t w = 37, h = 5;
  std::vector<uint8_t> img = RandomPlanar(w, h, rng);
  ASSERT_EQ(UploadImageToSlot(9, w, h, img.data(), 3, "chip.arc", "ev01.wip"), 1);
  for (int32_t y = 0; y < 6; y++)
    for (int32_t x = 0; x < 41; x++)
      ASSERT_EQ(GetPixel(s, x, y), x < w && y < h ? PlanarPixel(img, w, h, x, y) : fill) << x << "," << y;
  EXPECT_TRUE(PaddingIntact(s));
  EXPECT_EQ(s->colourKey, PlanarPixel(img, w, h, 0, 0));
  EXPECT_FALSE(s->locked);
  const SlotSourceRecord& src = SlotSources[9];
  // Kind 0 marks a whole-image upload; the overlay test shows WritePlanarToSlot setting kind 1.
  EXPECT_EQ(src.kind, 0u);
  EXPECT_EQ(src.frame, 3u);
  EXPECT_EQ(src.width, (uint32_t)w);
  EXPECT_EQ(src.height, (uint32_t)h);
  EXPECT_STREQ(src.archive, "chip.arc");
  EXPECT_STREQ(src.file, "ev01.wip");

  // Refusals leave the picture, the key and the record as they were.
  std::vector<unsigned char> pic = Snapshot(s);
  uint32_t key = s->colourKey;
  std::vector<uint8_t> big = RandomPlanar(42, 6, rng);
  EXPECT_EQ(UploadImageToSlot(9, 42, 6, big.data(), 1, "", "big.wip"), 0) << "wider than the surface";
  EXPECT_EQ(UploadImageToSlot(9, 41, 7, big.data(), 1, "", "big.wip"), 0) << "lower than the surface";
  EXPECT_EQ(UploadImageToSlot(9, 0, 6, big.data(), 1, "", "big.wip"), 0) << "empty";
  EXPECT_EQ(UploadImageToSlot(9, 4, 4, nullptr, 1, "", "big.wip"), 0) << "no pixels";
  // Locking the surface makes the upload refuse it. The lock is released before the checks that
  // follow.
  ASSERT_TRUE(PlatformLockSurface(s, nullptr, nullptr));
  EXPECT_EQ(UploadImageToSlot(9, 4, 4, big.data(), 1, "", "big.wip"), 0) << "busy";
  PlatformUnlockSurface(s);
  EXPECT_EQ(UploadImageToSlot(10, 4, 4, big.data(), 1, "", "big.wip"), 0) << "empty slot";
  EXPECT_EQ(Snapshot(s), pic);
  EXPECT_EQ(s->colourKey, key);
  EXPECT_STREQ(SlotSources[9].file, "ev01.wip");
}

// The key is the top-left pixel: a magenta corner makes every magenta pixel transparent in keyed copies.
TEST_P(SlotsTest, TopLeftPixelIsTheKey) {
  const int32_t w = 5, h = 2;
  std::vector<uint8_t> img(w * h * 3, 0);
  auto set = [&](int32_t i, uint8_t b, uint8_t g, uint8_t r) {
    img[i] = b;
    img[w * h + i] = g;
    img[2 * w * h + i] = r;
  };
  // Every pixel that is not magenta has blue i * 20 (at most 180), green 100 and red 30, so none
  // of them can equal the magenta key of 255, 0, 255.
  for (int32_t i = 0; i < w * h; i++) set(i, (uint8_t)(i * 20), 100, 30);
  set(0, 255, 0, 255);
  set(3, 255, 0, 255);
  set(7, 255, 0, 255);
  ASSERT_EQ(CreateSlotSurface(20, w, h), 1);
  ASSERT_EQ(CreateSlotSurface(21, w, h), 1);
  // A null archive name is stored as the empty string.
  ASSERT_EQ(UploadImageToSlot(20, w, h, img.data(), 1, nullptr, "m.wip"), 1);
  EXPECT_EQ(SlotSurface(20)->colourKey, PackPixel(&DisplayPixelFormat, 255, 0, 255));
  EXPECT_STREQ(SlotSources[20].archive, "");
  RectLTRB all = {0, 0, w, h};
  FillSlotRect(21, 0x00010203, &all);
  uint32_t under = GetPixel(SlotSurface(21), 0, 0);
  // This is a keyed copy of slot 20 onto slot 21, so every pixel equal to the key leaves the fill
  // underneath.
  ASSERT_EQ(PlatformBltFast(SlotSurface(21), 0, 0, SlotSurface(20), nullptr, kPlatformBltSrcKey), 1);
  for (int32_t i = 0; i < w * h; i++) {
    bool magenta = i == 0 || i == 3 || i == 7;
    EXPECT_EQ(GetPixel(SlotSurface(21), i % w, i / w), magenta ? under : PlanarPixel(img, w, h, i % w, i / w)) << i;
  }
}

// A one-pixel surface at 24 bits: the key is that pixel's three bytes, nothing after them.
TEST_P(SlotsTest, OnePixelKey) {
  ASSERT_EQ(CreateSlotSurface(30, 1, 1), 1);
  PlatformSurface* s = SlotSurface(30);
  // The marker byte 0xA5 covers the whole row, padding included. A key that took any byte past the
  // pixel's own bytes would then differ from the packed value.
  memset(s->pixels, 0xA5, (size_t)s->pitch);
  uint8_t img[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(UploadImageToSlot(30, 1, 1, img, 1, "", "p.wip"), 1);
  EXPECT_EQ(s->colourKey, PackPixel(&DisplayPixelFormat, 0x11, 0x22, 0x33));
}

// Names: at most 259 bytes kept; a reload that passes the record's own names keeps them.
TEST_P(SlotsTest, SourceNames) {
  ASSERT_EQ(CreateSlotSurface(31, 2, 2), 1);
  std::vector<uint8_t> img(12, 9);
  std::string longName(400, 'n');
  // Both 400-byte names are cut to 259 bytes.
  ASSERT_EQ(UploadImageToSlot(31, 2, 2, img.data(), 1, longName.c_str(), longName.c_str()), 1);
  EXPECT_EQ(strlen(SlotSources[31].archive), 259u);
  EXPECT_EQ(strlen(SlotSources[31].file), 259u);
  ASSERT_EQ(UploadImageToSlot(31, 2, 2, img.data(), 4, "chip.arc", "face03.wip"), 1);
  // The arguments point into the record itself, so the copy runs with source and destination the
  // same, and the names must come through it intact.
  ASSERT_EQ(UploadImageToSlot(31, 2, 2, img.data(), 4, SlotSources[31].archive, SlotSources[31].file), 1);
  EXPECT_STREQ(SlotSources[31].archive, "chip.arc");
  EXPECT_STREQ(SlotSources[31].file, "face03.wip");
}

// The overlay write: clipped to the surface at any position; pure green skipped only with the flag.
TEST_P(SlotsTest, WritePlanarClipTable) {
  struct Case {
    int32_t x, y;
  } cases[] = {{0, 0}, {3, 2}, {-3, -2}, {8, 4}, {-7, 0}, {0, -6}, {11, 0}, {0, 7}, {-100, -100}, {INT_MIN, INT_MAX}};
  std::mt19937 rng(5);
  const int32_t w = 7, h = 6, W = 11, H = 7;
  std::vector<uint8_t> img = RandomPlanar(w, h, rng);
  size_t plane = (size_t)w * h;
  // Pixels 0, 5, 17 and 40 become pure green (blue 0, green 255, red 0), the colour that the skip
  // flag leaves out.
  for (int i : {0, 5, 17, 40}) img[i] = 0, img[plane + i] = 255, img[2 * plane + i] = 0;
  for (int skip : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " skip " << skip);
      PlatformSurface* s = RandomSlot(40, W, H, rng);
      ASSERT_NE(s, nullptr);
      PlatformSetColourKey(s, 0x1234);
      SlotSources[40].kind = 0;
      SlotSources[40].frame = 2;
      snprintf(SlotSources[40].file, sizeof SlotSources[40].file, "base.wip");
      std::vector<unsigned char> before = Snapshot(s);
      // This copy of the surface header points at the snapshot, so GetPixel reads the pixels as
      // they were before the write.
      PlatformSurface old = *s;
      old.pixels = before.data();
      ASSERT_EQ(WritePlanarToSlot(img.data(), 40, w, h, c.x, c.y, 9, skip), 1);
      for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++) {
          // 64-bit offsets keep x - INT_MIN from overflowing in the expectation.
          int64_t ix = (int64_t)x - c.x, iy = (int64_t)y - c.y;
          bool inside = ix >= 0 && ix < w && iy >= 0 && iy < h;
          size_t i = inside ? (size_t)(iy * w + ix) : 0;
          bool green = inside && img[i] == 0 && img[plane + i] == 255 && img[2 * plane + i] == 0;
          uint32_t want = inside && !(skip && green) ? PlanarPixel(img, w, h, (int32_t)ix, (int32_t)iy) : GetPixel(&old, x, y);
          ASSERT_EQ(GetPixel(s, x, y), want) << x << "," << y;
        }
      EXPECT_TRUE(PaddingIntact(s));
      // The write keeps the colour key and the record's frame and file, but sets kind 1 and stores
      // parameter 9.
      EXPECT_EQ(s->colourKey, 0x1234u);
      EXPECT_EQ(SlotSources[40].kind, 1u);
      EXPECT_EQ(SlotSources[40].parameter, 9u);
      EXPECT_EQ(SlotSources[40].frame, 2u);
      EXPECT_STREQ(SlotSources[40].file, "base.wip");
    }
  }
  EXPECT_EQ(WritePlanarToSlot(img.data(), 41, w, h, 0, 0, 0, 0), 0) << "empty slot";
}

TEST_P(SlotsTest, FillTable) {
  // Rectangles are left, top, right, bottom, with right and bottom exclusive. On the 9 x 4
  // surface, {8, 3, 9, 4} is accepted. An empty width, inverted edges, a negative left, a right of
  // 10, a bottom of 5 and the INT_MIN to INT_MAX span are refused.
  struct Case {
    RectLTRB r;
    int ok;
  } cases[] = {
      {{0, 0, 9, 4}, 1},   {{2, 1, 5, 3}, 1},   {{8, 3, 9, 4}, 1},  {{2, 1, 2, 3}, 0},  {{5, 1, 2, 3}, 0},
      {{-1, 0, 3, 3}, 0},  {{0, 0, 10, 4}, 0},  {{0, 0, 9, 5}, 0},  {{0, 3, 9, 2}, 0},  {{INT_MIN, 0, INT_MAX, 4}, 0},
  };
  std::mt19937 rng(6);
  for (const Case& c : cases) {
    PlatformSurface* s = RandomSlot(50, 9, 4, rng);
    PlatformSurface old = *s;
    std::vector<unsigned char> before = Snapshot(s);
    old.pixels = before.data();
    EXPECT_EQ(FillSlotRect(50, 0x00FF8040, &c.r), c.ok);
    // FillColour is 0x00BBGGRR, so 0x00FF8040 is blue 0xFF, green 0x80 and red 0x40.
    uint32_t colour = PackPixel(&DisplayPixelFormat, 0xFF, 0x80, 0x40);
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 9; x++) {
        bool in = c.ok && x >= c.r.left && x < c.r.right && y >= c.r.top && y < c.r.bottom;
        ASSERT_EQ(GetPixel(s, x, y), in ? colour : GetPixel(&old, x, y));
      }
    EXPECT_TRUE(PaddingIntact(s));
  }
  PlatformSurface* s = SlotSurface(50);
  // In the 0x00BBGGRR order, 0x000000FF is red 0xFF.
  ASSERT_EQ(FillSurface(s, 0x000000FF), 1);
  EXPECT_EQ(GetPixel(s, 8, 3), PackPixel(&DisplayPixelFormat, 0, 0, 0xFF));
  EXPECT_TRUE(PaddingIntact(s));
  EXPECT_EQ(FillSurface(nullptr, 0), 0);
}

// The cursor: the cell's pixels over slot 0's through the mask, clipped to the display, on the back buffer;
// slot 0 stays as it was.
TEST_P(SlotsTest, CursorCell) {
  std::mt19937 rng(8);
  const int32_t DW = 100, DH = 80;
  PlatformSurface* sheet = RandomSlot(1023, 96, 64, rng);
  std::vector<uint8_t> mask(96 * 64, 255);
  // Cells are 32 x 32, so col 2 starts the source at x 64 and row 1 at y 32. The hot spot shifts
  // the destination up and left. With hx 5 at position 0 the cell starts at -5, and clipping
  // leaves its lower right 27 x 27 from source 37, 37. With hx 32 no column is left and the draw
  // returns 0.
  struct Case {
    int32_t hx, hy, px, py, col, row;
    int32_t dx, dy, sx, sy, w, h;  // expected destination and cell source rectangle
  } cases[] = {
      {5, 5, 0, 0, 1, 1, 0, 0, 37, 37, 27, 27},      // the cell's lower right 27 x 27 at the corner
      {0, 0, 10, 20, 2, 0, 10, 20, 64, 0, 32, 32},   // whole
      {0, 0, 95, 70, 0, 1, 95, 70, 0, 32, 5, 10},    // cut by the display's right and bottom
      {31, 0, 0, 0, 0, 0, 0, 0, 31, 0, 1, 32},
      {32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // nothing left
      {0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    PlatformSurface* frame = RandomSlot(0, DW, DH, rng);
    // A fresh back buffer is made for each case, and it must read 0 everywhere outside the drawn
    // cell.
    PlatformSurface* back = PlatformCreateSurface(DW, DH, F().depth, F().r, F().g, F().b);
    SetBackBufferSurface(back);
    PlatformSurface oldFrame = *frame;
    std::vector<unsigned char> before = Snapshot(frame);
    oldFrame.pixels = before.data();
    EXPECT_EQ(DrawCursorCell(c.hx, c.hy, c.px, c.py, c.col, 1023, c.row, mask.data()), c.w > 0 ? 1 : 0);
    for (int32_t y = 0; y < DH; y++)
      for (int32_t x = 0; x < DW; x++) {
        bool in = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
        uint32_t cell = in ? GetPixel(sheet, c.sx + x - c.dx, c.sy + y - c.dy) : 0;
        uint32_t keep = F().depth == 16 ? 0xFFFF : 0xFFFFFF;  // the blend writes the masks' bits only
        uint32_t want = in ? cell & (F().r | F().g | F().b) & keep : GetPixel(&oldFrame, x, y);
        ASSERT_EQ(GetPixel(frame, x, y), GetPixel(&oldFrame, x, y)) << x << "," << y;  // the frame stays
        ASSERT_EQ(GetPixel(back, x, y), in ? want : 0u) << x << "," << y;
      }
    SetBackBufferSurface(nullptr);
    PlatformReleaseSurface(back);
  }
  // Nothing without a back buffer, a mask or a sheet.
  PlatformSurface* frame = RandomSlot(0, DW, DH, rng);
  std::vector<unsigned char> before = Snapshot(frame);
  // Slot 0 has a surface, but no back buffer is set, so the draw is refused.
  EXPECT_EQ(DrawCursorCell(0, 0, 10, 10, 0, 1023, 0, mask.data()), 0);
  PlatformSurface* back = PlatformCreateSurface(DW, DH, F().depth, F().r, F().g, F().b);
  SetBackBufferSurface(back);
  EXPECT_EQ(DrawCursorCell(0, 0, 10, 10, 0, 1023, 0, nullptr), 0);
  // Slot -1 and slot 1022, which has no surface, are both refused as sheets.
  EXPECT_EQ(DrawCursorCell(0, 0, 10, 10, 0, -1, 0, mask.data()), 0);
  EXPECT_EQ(DrawCursorCell(0, 0, 10, 10, 0, 1022, 0, mask.data()), 0);
  EXPECT_EQ(Snapshot(frame), before);
  SetBackBufferSurface(nullptr);
  PlatformReleaseSurface(back);
}

// Four formats times plain and vector gives eight runs of each test, named by FormatName.
INSTANTIATE_TEST_SUITE_P(Depths, SlotsTest, ::testing::Combine(::testing::Range(0, 4), ::testing::Values(0, 1)),
                         FormatName);

// The accelerated conversion against the plain one on random images: sizes with odd widths, strides,
// start offsets and guard bytes around the destination.
TEST(PlanarConversion, VectorEqualsPlain) {
  std::mt19937 rng(99);
  for (const TestFormat& f : AllTestFormats()) {
    SetUpDisplay(f, 1);
    int32_t bpp = PlatformBytesPerPixel(f.depth);
    for (int iter = 0; iter < 300; iter++) {
      // Widths from 1 to 70 reach partial vector steps. The plane stride exceeds the width by up
      // to 4, the planes start at an offset of 0 to 15, and the pitch carries 0 to 8 spare bytes.
      int32_t w = 1 + (int32_t)(rng() % 70), h = 1 + (int32_t)(rng() % 4);
      int32_t stride = w + (int32_t)(rng() % 5);
      std::vector<uint8_t> planes((size_t)stride * h * 3 + 16);
      for (auto& b : planes) b = (uint8_t)rng();
      // Every seventh byte becomes 0 and the next one 255, so both bodies often meet extreme
      // channel values and the skip flag's green. The conditional keeps the last write inside the
      // buffer.
      for (size_t i = 0; i < planes.size(); i += 7) planes[i] = 0, planes[i + 1 < planes.size() ? i + 1 : i] = 255;
      size_t off = rng() % 16;
      int32_t pitch = w * bpp + (int32_t)(rng() % 9);
      // Guard bytes of kPadByte, 64 before the rows and 64 after, are compared along with the
      // rows, so a write outside them by either body shows up.
      std::vector<unsigned char> a((size_t)pitch * h + 128, kPadByte);
      for (size_t i = 64; i < 64 + (size_t)pitch * h; i++) a[i] = (unsigned char)rng();
      std::vector<unsigned char> b = a;
      size_t plane = (size_t)stride * h;
      int skip = (int)(rng() % 2);
      PlanarRows job = {a.data() + 64, pitch, planes.data() + off, planes.data() + off + plane,
                        planes.data() + off + 2 * plane, stride, w, h, f.depth, &DisplayPixelFormat, skip};
      ConvertPlanarRows(&job);
      // The job stays the same except for the destination, which now points at the copy, so both
      // bodies see identical input.
      job.dst = b.data() + 64;
      ConvertPlanarRowsVector(&job);
      ASSERT_EQ(a, b) << f.name << " w " << w << " h " << h << " skip " << skip;
    }
    TearDownDisplay();
  }
}

}  // namespace
