/*
 * Checks the pixel-format reader, the pixel packers and the vector mask setup against worked
 * tables. Each test makes a one-pixel platform surface with a given depth and channel masks and
 * reads its format through Read. It then compares the record's fields, packed pixels or the global
 * vector masks with expected numbers. MmxMasks writes the global display format and depth, and
 * clears both before it returns.
 */
#include "display/pixelformat.h"

#include <gtest/gtest.h>

#include "platform/surface.h"
#include "tests/display/pixeltest.h"

namespace {

// Pre-fills the record with 0xCC so that any field the reader skips shows up as a mismatch. Depth
// 16 goes to the 16-bit reader and every other depth, 24 included, to the 32-bit one; the read
// must succeed.
PixelFormat Read(uint32_t depth, uint32_t r, uint32_t g, uint32_t b) {
  PixelFormat f;
  memset(&f, 0xCC, sizeof f);
  PlatformSurface* s = PlatformCreateSurface(1, 1, depth, r, g, b);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(depth == 16 ? ReadPixelFormat16(s, &f) : ReadPixelFormat32(s, &f), 1);
  PlatformReleaseSurface(s);
  return f;
}

// At 16 bits each mask comes back doubled into both halves. Lost is 8 minus the channel's width,
// so 565 gives blue 3, green 2 and red 3. Shift is the mask's lowest set bit, for example 5 for
// green 0x07E0.
TEST(PixelFormat, ReadTable) {
  struct Case {
    uint32_t depth, r, g, b;
    PixelFormat want;
  } cases[] = {
      {16, 0xF800, 0x07E0, 0x001F, {0xF800F800, 0x07E007E0, 0x001F001F, 3, 2, 3, 0, 5, 11}},
      {16, 0x7C00, 0x03E0, 0x001F, {0x7C007C00, 0x03E003E0, 0x001F001F, 3, 3, 3, 0, 5, 10}},
      {32, 0xFF0000, 0xFF00, 0xFF, {0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0, 8, 16}},
      {24, 0xFF0000, 0xFF00, 0xFF, {0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 0, 8, 16}},
      {32, 0xFF, 0xFF00, 0xFF0000, {0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 16, 8, 0}},  // blue and red swapped
      {16, 0x001F, 0x07E0, 0xF800, {0x001F001F, 0x07E007E0, 0xF800F800, 3, 2, 3, 11, 5, 0}},
  };
  for (const Case& c : cases) {
    PixelFormat f = Read(c.depth, c.r, c.g, c.b);
    SCOPED_TRACE(c.depth);
    EXPECT_EQ(f.RMask, c.want.RMask);
    EXPECT_EQ(f.GMask, c.want.GMask);
    EXPECT_EQ(f.BMask, c.want.BMask);
    EXPECT_EQ(f.BLost, c.want.BLost);
    EXPECT_EQ(f.GLost, c.want.GLost);
    EXPECT_EQ(f.RLost, c.want.RLost);
    EXPECT_EQ(f.BShift, c.want.BShift);
    EXPECT_EQ(f.GShift, c.want.GShift);
    EXPECT_EQ(f.RShift, c.want.RShift);
  }
}

// A zero mask, a depth the reader does not serve or no surface: 0 and the record as it was.
TEST(PixelFormat, ReadRefusals) {
  // The cases are a zero red mask, a zero green mask, a 32-bit surface given to the 16-bit reader,
  // the reverse, and a zero blue mask at 24 bits.
  struct Case {
    uint32_t depth, r, g, b;
    bool sixteen;
  } cases[] = {
      {16, 0, 0x07E0, 0x001F, true}, {32, 0xFF0000, 0, 0xFF, false}, {32, 0xFF0000, 0xFF00, 0xFF, true},
      {16, 0xF800, 0x07E0, 0x001F, false}, {24, 0xFF0000, 0xFF00, 0, false},
  };
  for (const Case& c : cases) {
    PlatformSurface* s = PlatformCreateSurface(1, 1, c.depth, c.r, c.g, c.b);
    ASSERT_NE(s, nullptr);
    PixelFormat f;
    memset(&f, 0xCC, sizeof f);
    PixelFormat before = f;
    EXPECT_EQ(c.sixteen ? ReadPixelFormat16(s, &f) : ReadPixelFormat32(s, &f), 0);
    // Comparing the 0xCC pattern byte for byte shows that a refused read wrote nothing.
    EXPECT_EQ(memcmp(&f, &before, sizeof f), 0);
    PlatformReleaseSurface(s);
  }
  PixelFormat f{};
  EXPECT_EQ(ReadPixelFormat16(nullptr, &f), 0);
  EXPECT_EQ(ReadPixelFormat32(nullptr, &f), 0);
}

TEST(PixelFormat, PackingTable) {
  PixelFormat f565 = Read(16, 0xF800, 0x07E0, 0x001F), f555 = Read(16, 0x7C00, 0x03E0, 0x001F),
              f32 = Read(32, 0xFF0000, 0xFF00, 0xFF);
  struct Case {
    const PixelFormat* f;
    uint32_t b, g, r, want;
  } cases[] = {
      {&f565, 255, 255, 255, 0xFFFF}, {&f565, 8, 4, 8, 0x0821},   {&f565, 7, 3, 7, 0x0000},  // low bits dropped
      {&f565, 0, 255, 0, 0x07E0},     {&f555, 255, 255, 255, 0x7FFF}, {&f555, 8, 8, 8, 0x0421},
      {&f555, 0, 255, 0, 0x03E0},     {&f32, 0x12, 0x34, 0x56, 0x563412}, {&f32, 255, 255, 255, 0xFFFFFF},
  };
  // PackPixel takes blue, green and red and keeps each channel's top bits. At 565, the values 8,
  // 4, 8 give 1 | 1 << 5 | 1 << 11 = 0x0821, while 7, 3, 7 drop to 0.
  for (const Case& c : cases) EXPECT_EQ(PackPixel(c.f, c.b, c.g, c.r), c.want) << c.b << " " << c.g << " " << c.r;
  // FillColour is 0x00BBGGRR; its top byte is ignored.
  EXPECT_EQ(FillColourToPixel(&f565, 0x0000FF00), 0x07E0u);
  EXPECT_EQ(FillColourToPixel(&f32, 0x0000FF00), 0x0000FF00u);
  EXPECT_EQ(FillColourToPixel(&f32, 0xAA0000FF), 0x00FF0000u);
  EXPECT_EQ(FillColourToPixel(&f565, 0x00FF0000), 0x001Fu);
  // The 16-bit green mask is held doubled as 0x07E007E0, yet the expected maximum is 63, which is
  // 0x3F from a single copy.
  EXPECT_EQ(ChannelMax(16, f565.GMask, f565.GShift), 63u);
  EXPECT_EQ(ChannelMax(16, f555.GMask, f555.GShift), 31u);
  EXPECT_EQ(ChannelMax(32, f32.RMask, f32.RShift), 255u);
}

TEST(PixelFormat, MmxMasks) {
  struct Case {
    uint32_t depth, r, g, b;
    uint64_t red, green, blue;
  } cases[] = {
      {24, 0xFF0000, 0xFF00, 0xFF, 0x0000FF0000FF0000ull, 0x000000FF0000FF00ull, 0x00000000FF0000FFull},
      {32, 0xFF0000, 0xFF00, 0xFF, 0x00FF000000FF0000ull, 0x0000FF000000FF00ull, 0x000000FF000000FFull},
      {16, 0xF800, 0x07E0, 0x001F, 0xF800F800F800F800ull, 0x07E007E007E007E0ull, 0x001F001F001F001Full},
  };
  for (const Case& c : cases) {
    // At 24 bits each mask appears twice at 24-bit steps in the 64-bit word, so red is 0xFF0000
    // and 0xFF0000 << 24. At 32 bits it appears twice at 32-bit steps, and at 16 bits four times.
    DisplayPixelFormat = Read(c.depth, c.r, c.g, c.b);
    DisplayDepth = c.depth;
    InitMmxColorMasks();
    EXPECT_EQ(DisplayMmxMasks.red, c.red) << c.depth;
    EXPECT_EQ(DisplayMmxMasks.green, c.green) << c.depth;
    EXPECT_EQ(DisplayMmxMasks.blue, c.blue) << c.depth;
  }
  memset(&DisplayPixelFormat, 0, sizeof DisplayPixelFormat);
  DisplayDepth = 0;
}

}  // namespace
