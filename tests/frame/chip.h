// A CHIP.ARC with the interface pictures the game's initialisation needs: the cursor sheet (one 32 x 32 cell
// of white with a black border) and its mask (an opaque triangle pointing to the top-left corner).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/arcwrite.h"
#include "tools/lib/wipwrite.h"

inline void WriteInterfaceArchive(const std::string& path, uint32_t maskWidth = 32) {
  WipFrameData sheet, mask;
  sheet.width = sheet.height = 32;
  sheet.pixels.assign(32 * 32 * 3, 0);
  for (uint32_t y = 0; y < 32; y++)
    for (uint32_t x = 0; x < 32; x++) {
      unsigned char v = (x == 0 || y == 0 || x == 31 || y == 31) ? 0 : 255;
      for (int c = 0; c < 3; c++) sheet.pixels[c * 1024 + y * 32 + x] = v;
    }
  mask.width = maskWidth;
  mask.height = 32;
  mask.pixels.assign((size_t)maskWidth * 32, 0);
  for (uint32_t y = 0; y < 32; y++)
    for (uint32_t x = 0; x < maskWidth; x++) mask.pixels[y * maskWidth + x] = x + y < 32 ? 255 : 0;
  mask.palette.resize(1024);
  for (int i = 0; i < 256; i++) mask.palette[i * 4] = mask.palette[i * 4 + 1] = mask.palette[i * 4 + 2] = (unsigned char)i;
  std::vector<unsigned char> sheetBytes, maskBytes;
  std::string error;
  ASSERT_TRUE(BuildWipFile(24, {sheet}, &sheetBytes, &error)) << error;
  ASSERT_TRUE(BuildWipFile(8, {mask}, &maskBytes, &error)) << error;
  ASSERT_TRUE(WriteArchiveFile(path.c_str(), {{"cursor.wip", sheetBytes}, {"cursor.msk", maskBytes}}, &error))
      << error;
}
