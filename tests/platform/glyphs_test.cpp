// Glyphs of IPA Gothic at the window's two text cells: 65 levels, the inked box inside the cell, rows padded
// to 4 bytes, the same pixels from the cache; the plain path's monochrome drawing and its clipping; code
// page 932 to Unicode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fonts.h"
#include "platform/glyphs.h"
#include "platform/surface.h"

namespace {

struct Cell {
  int32_t w, h;
};

TEST(Glyphs, LevelsAndBoxesAtBothCells) {
  const uint32_t codes[] = {'A', 'g', 0x82A0 /* hiragana a */, 0x8ABF /* kan */, 0x955C /* a 0x5C trail */};
  for (Cell cell : {Cell{10, 22}, Cell{20, 44}}) {
    PlatformFont* font = nullptr;
    ASSERT_TRUE(PlatformCreateFont(&font, cell.w, cell.h, 1, "IPAGothic"));
    for (uint32_t code : codes) {
      PlatformGlyphMetrics m;
      int32_t size = PlatformGetGlyphGray(font, code, &m, nullptr, 0);
      ASSERT_GT(size, 0) << std::hex << code;
      ASSERT_GT(m.blackBoxX, 0u);
      ASSERT_GT(m.blackBoxY, 0u);
      uint32_t row = (m.blackBoxX + 3) & ~3u;
      EXPECT_EQ((uint32_t)size, row * m.blackBoxY);
      // The box lies inside the character's cells (two for a double-byte character) and the cell's height.
      int32_t cells = code > 0xFF ? 2 : 1;
      EXPECT_GE(m.originX, -1) << std::hex << code;
      EXPECT_LE(m.originX + (int32_t)m.blackBoxX, cells * cell.w + 1) << std::hex << code;
      int32_t top = font->ascent - m.originY;
      EXPECT_GE(top, 0) << std::hex << code;
      EXPECT_LE(top + (int32_t)m.blackBoxY, cell.h) << std::hex << code;
      EXPECT_GT(m.cellIncX, 0);
      std::vector<uint8_t> bits((size_t)size + 8, 0xEE);
      ASSERT_EQ(PlatformGetGlyphGray(font, code, &m, bits.data(), (uint32_t)size), size);
      EXPECT_EQ(bits[(size_t)size], 0xEE);  // nothing written past the bitmap
      int full = 0, partial = 0;
      for (uint32_t y = 0; y < m.blackBoxY; y++)
        for (uint32_t x = 0; x < row; x++) {
          uint8_t v = bits[(size_t)y * row + x];
          ASSERT_LE(v, 64);
          if (x >= m.blackBoxX) {
            EXPECT_EQ(v, 0) << "padding";
          }
          full += v == 64;
          partial += v > 0 && v < 64;
        }
      EXPECT_GT(full, 0) << std::hex << code;
      EXPECT_GT(partial, 0) << std::hex << code;  // anti-aliased edges
      // From the cache: the same pixels.
      std::vector<uint8_t> again((size_t)size);
      PlatformClearGlyphCache();
      ASSERT_EQ(PlatformGetGlyphGray(font, code, &m, again.data(), (uint32_t)size), size);
      EXPECT_EQ(0, memcmp(again.data(), bits.data(), (size_t)size));
      EXPECT_EQ(PlatformGetGlyphGray(font, code, &m, again.data(), (uint32_t)size - 1), -1);  // too small
    }
    // A space has no ink.
    PlatformGlyphMetrics m;
    EXPECT_EQ(PlatformGetGlyphGray(font, ' ', &m, nullptr, 0), 0);
    EXPECT_EQ(m.blackBoxX, 0u);
    PlatformDestroyFont(font);
  }
}

TEST(Glyphs, Cp932ToUnicode) {
  EXPECT_EQ(PlatformCp932ToUnicode('A'), (uint32_t)'A');
  EXPECT_EQ(PlatformCp932ToUnicode(0x82A0), 0x3042u);
  EXPECT_EQ(PlatformCp932ToUnicode(0x955C), 0x8868u);  // 0x5C as a trail byte
  EXPECT_EQ(PlatformCp932ToUnicode(0xB1), 0xFF71u);    // half-width katakana
  EXPECT_EQ(PlatformCp932ToUnicode(0x81), 0u);         // a lone lead byte
}

TEST(Glyphs, PlainPathDrawsMonochromeInTheColourAndClips) {
  PlatformFont* font = nullptr;
  ASSERT_TRUE(PlatformCreateFont(&font, 10, 22, 0, "IPAGothic"));
  PlatformSurface* s = PlatformCreateSurface(40, 30, 32, 0xFF0000, 0x00FF00, 0x0000FF);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PlatformDrawTextPlain(s, font, 5, 4, "\x82\xa0", 2, 0x00336699), 1);
  int painted = 0;
  for (int32_t y = 0; y < s->height; y++)
    for (int32_t x = 0; x < s->width; x++) {
      uint32_t v;
      memcpy(&v, s->pixels + (size_t)y * s->pitch + x * 4, 4);
      ASSERT_TRUE(v == 0 || v == 0x996633u) << x << "," << y << " " << std::hex << v;  // 0x00BBGGRR in
      if (v) {
        painted++;
        EXPECT_GE(y, 4);
        EXPECT_LT(y, 4 + 22);
      }
    }
  EXPECT_GT(painted, 20);
  // Far outside, partly outside: nothing is written out of the surface.
  EXPECT_EQ(PlatformDrawTextPlain(s, font, -15, -15, "\x82\xa0", 2, 0xFFFFFF), 1);
  EXPECT_EQ(PlatformDrawTextPlain(s, font, 35, 20, "\x8a\xbf", 2, 0xFFFFFF), 1);
  EXPECT_EQ(PlatformDrawTextPlain(s, font, 5000, -5000, "A", 1, 0xFFFFFF), 1);
  EXPECT_EQ(PlatformDrawTextPlain(nullptr, font, 0, 0, "A", 1, 0xFFFFFF), 0);
  PlatformReleaseSurface(s);
  PlatformDestroyFont(font);
}

}  // namespace
