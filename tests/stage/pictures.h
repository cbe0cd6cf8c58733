// Pictures for the stage tests, built in memory with the project's WIP writer: solid 24-bit frames and
// 8-bit masks of one value.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/wipwrite.h"

inline std::vector<unsigned char> SolidWip(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.resize((size_t)w * h * 3);
  memset(f.pixels.data(), b, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h, g, (size_t)w * h);
  memset(f.pixels.data() + (size_t)w * h * 2, r, (size_t)w * h);
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(24, {f}, &out, &error)) << error;
  return out;
}

inline std::vector<unsigned char> MaskWip(uint32_t w, uint32_t h, uint8_t value) {
  WipFrameData f;
  f.width = w, f.height = h;
  f.pixels.assign((size_t)w * h, value);
  f.palette.resize(1024);
  for (int i = 0; i < 256; i++) f.palette[i * 4] = f.palette[i * 4 + 1] = f.palette[i * 4 + 2] = (unsigned char)i;
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_TRUE(BuildWipFile(8, {f}, &out, &error)) << error;
  return out;
}
