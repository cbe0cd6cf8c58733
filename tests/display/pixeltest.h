// Helpers of the pixel tests: the four display formats, a display set up without a window, slot pictures
// with known pixels, and checks that the row padding of a surface stayed untouched.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/pixelformat.h"
#include "display/slots.h"
#include "platform/surface.h"
#include "tools/lib/headless.h"

struct TestFormat {
  const char* name;
  uint32_t depth, r, g, b;
};

inline const TestFormat kTestFormats[] = {
    {"565", 16, 0xF800, 0x07E0, 0x001F},
    {"555", 16, 0x7C00, 0x03E0, 0x001F},
    {"24", 24, 0xFF0000, 0x00FF00, 0x0000FF},
    {"32", 32, 0xFF0000, 0x00FF00, 0x0000FF},
};

// Other channel orders, for the bodies' general paths.
inline const TestFormat kOtherFormats[] = {
    {"32bgr", 32, 0x0000FF, 0x00FF00, 0xFF0000},
    {"32high", 32, 0xFF000000, 0x00FF0000, 0x0000FF00},
    {"565bgr", 16, 0x001F, 0x07E0, 0xF800},
    {"24bgr", 24, 0x0000FF, 0x00FF00, 0xFF0000},
};

// Every format the body comparisons run at.
inline std::vector<TestFormat> AllTestFormats() {
  std::vector<TestFormat> v(std::begin(kTestFormats), std::end(kTestFormats));
  v.insert(v.end(), std::begin(kOtherFormats), std::end(kOtherFormats));
  return v;
}

inline const uint8_t kPadByte = 0xA5;
inline const int32_t kPad = 12;  // extra bytes after each surface row

// Makes the display state of a display at `f` without a window: the pixel format read from a primary
// surface of that format, the depth, and the CPU flags (vector bodies on or off). Frees every slot.
inline void SetUpDisplay(const TestFormat& f, int vector) {
  SetBackBufferSurface(nullptr);
  ReleaseSlotSurfaces();
  ClearSlotRecords();
  memset(&DisplayPixelFormat, 0, sizeof DisplayPixelFormat);
  ASSERT_TRUE(SetHeadlessDisplayFormat(f.depth, f.r, f.g, f.b, vector));
  PlatformSetSurfacePitchPadding(kPad);
}

inline void TearDownDisplay() {
  SetBackBufferSurface(nullptr);
  ReleaseSlotSurfaces();
  ClearSlotRecords();
  DisplayDepth = 0;
  PlatformSetSurfacePitchPadding(0);
}

inline int32_t Bpp(const PlatformSurface* s) { return PlatformBytesPerPixel(s->depth); }

inline uint32_t GetPixel(const PlatformSurface* s, int32_t x, int32_t y) {
  const unsigned char* p = s->pixels + (size_t)y * s->pitch + (size_t)x * Bpp(s);
  uint32_t v = 0;
  for (int i = 0; i < Bpp(s); i++) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

inline void PutPixel(PlatformSurface* s, int32_t x, int32_t y, uint32_t v) {
  unsigned char* p = s->pixels + (size_t)y * s->pitch + (size_t)x * Bpp(s);
  for (int i = 0; i < Bpp(s); i++) p[i] = (unsigned char)(v >> (8 * i));
}

// Fills the padding after each row with kPadByte.
inline void MarkPadding(PlatformSurface* s) {
  for (int32_t y = 0; y < s->height; y++)
    memset(s->pixels + (size_t)y * s->pitch + (size_t)s->width * Bpp(s), kPadByte,
           (size_t)(s->pitch - s->width * Bpp(s)));
}

inline bool PaddingIntact(const PlatformSurface* s) {
  for (int32_t y = 0; y < s->height; y++)
    for (int32_t i = s->width * Bpp(s); i < s->pitch; i++)
      if (s->pixels[(size_t)y * s->pitch + i] != kPadByte) return false;
  return true;
}

// Creates slot `slot` of w x h filled with random pixels (every byte random, the bits outside the
// channel masks too) and marks its padding.
inline PlatformSurface* RandomSlot(SlotId slot, int32_t w, int32_t h, std::mt19937& rng) {
  if (!CreateSlotSurface(slot, w, h)) return nullptr;
  PlatformSurface* s = SlotSurface(slot);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) PutPixel(s, x, y, (uint32_t)rng());
  MarkPadding(s);
  return s;
}

// A snapshot of a surface's bytes.
inline std::vector<unsigned char> Snapshot(const PlatformSurface* s) {
  return std::vector<unsigned char>(s->pixels, s->pixels + (size_t)s->pitch * s->height);
}

inline std::string FormatName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string("f") + kTestFormats[std::get<0>(info.param)].name + (std::get<1>(info.param) ? "_vector" : "_plain");
}

// The pixel value a FillColour (0x00BBGGRR) becomes at the display's format (what a fill writes).
inline uint32_t FillPixel(uint32_t fill) {
  CreateSlotSurface(1000, 1, 1);
  FillSurface(SlotSurface(1000), fill);
  uint32_t c = GetPixel(SlotSurface(1000), 0, 0);
  ReleaseSlot(1000);
  return c;
}

// The surface blend written out per channel: mix with alpha a (0..256), or additive.
inline uint32_t MixPixels(const TestFormat& f, uint32_t p1, uint32_t p2, uint32_t a, int additive) {
  uint32_t out = 0;
  for (uint32_t m : {f.r, f.g, f.b}) {
    int shift = __builtin_ctz(m);
    uint32_t c1 = (p1 & m) >> shift, c2 = (p2 & m) >> shift, max = m >> shift, c;
    if (additive) {
      c = c1 + (c2 * a >> 8);
      if (c > max) c = max;
    } else {
      c = (c1 * (256 - a) + c2 * a) >> 8;
    }
    out |= c << shift;
  }
  return out;
}
