// Game data for the stage tests, made in memory: WIP pictures and masks of solid colours, animations and
// their frame pictures, and ".fil" stencils.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/display/pixeltest.h"
#include "tools/lib/anmwrite.h"
#include "tools/lib/wipwrite.h"

// A 24-bit frame of one colour, placed at (x, y).
inline WipFrameData SolidFrame(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, int32_t x = 0, int32_t y = 0) {
  WipFrameData f;
  f.width = w, f.height = h, f.x = x, f.y = y;
  f.pixels.resize((size_t)w * h * 3);
  memset(f.pixels.data(), b, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h, g, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h * 2, r, (size_t)w * h);
  return f;
}

// An 8-bit mask frame whose byte at (x, y) is at(x, y), with a grey palette.
template <typename F>
WipFrameData MaskFrameOf(uint32_t w, uint32_t h, F at) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.resize((size_t)w * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) f.pixels[(size_t)y * w + x] = (unsigned char)at(x, y);
  f.palette = GreyWipPalette();
  return f;
}

inline WipFrameData MaskFrame(uint32_t w, uint32_t h, uint8_t value) {
  return MaskFrameOf(w, h, [value](uint32_t, uint32_t) { return value; });
}

inline std::vector<unsigned char> WipOf(uint16_t depth, const std::vector<WipFrameData>& frames) {
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(depth, frames, &out, &error)) << error;
  return out;
}

inline std::vector<unsigned char> SolidWip(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  return WipOf(24, {SolidFrame(w, h, r, g, b)});
}

inline std::vector<unsigned char> MaskWip(uint32_t w, uint32_t h, uint8_t value) {
  return WipOf(8, {MaskFrame(w, h, value)});
}

// An ".anm" file naming frame picture `name`, with the parts as given (written as they are, so entries after
// an explicit end marker stay in the file).
inline std::vector<unsigned char> AnmOf(const std::string& name, const std::vector<AnmPartData>& parts) {
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildAnmFile(name, parts, &out, &error)) << error;
  return out;
}

// The frame picture of an animation with `n` frames: frame 1 the w x h layer picture (blue), frames 2..n
// squares of 4 x 4 at (x, y) on the layer, frame k of red 40 x k (image i of a part is red 40 x (i + 1)).
inline std::vector<unsigned char> AnimationFramesWip(uint32_t w, uint32_t h, int n, int32_t x, int32_t y) {
  std::vector<WipFrameData> frames{SolidFrame(w, h, 0, 0, 255)};
  for (int k = 2; k <= n; k++) frames.push_back(SolidFrame(4, 4, (uint8_t)(40 * k), 0, 0, x, y));
  return WipOf(24, frames);
}

// A ".fil" stencil: the header's width and height as given, then `bits` packed.
inline std::vector<unsigned char> FilFile(uint32_t width, uint32_t height, const std::vector<unsigned char>& bits) {
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildFilFile(width, height, bits, &out, &error)) << error;
  return out;
}

// The stencil bits of a width x height area with the rectangle [l, r) x [t, b) set.
inline std::vector<unsigned char> StencilBits(uint32_t width, uint32_t height, uint32_t l, uint32_t t, uint32_t r,
                                              uint32_t b) {
  uint32_t pitch = (width + 7) / 8;
  std::vector<unsigned char> bits((size_t)pitch * height, 0);
  for (uint32_t y = t; y < b; y++)
    for (uint32_t x = l; x < r; x++) bits[(size_t)y * pitch + x / 8] |= (unsigned char)(0x80 >> (x % 8));
  return bits;
}

// Names the test of each display format by the format (a parameter indexing kTestFormats).
inline std::string DepthName(const ::testing::TestParamInfo<int>& i) { return kTestFormats[i.param].name; }
