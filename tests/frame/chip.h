// A CHIP.ARC with the interface pictures the game's initialisation needs (tools/lib/uiart.h); `maskWidth`
// below 32 gives a cursor mask that does not cover the cursor sheet.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/arcwrite.h"
#include "tools/lib/uiart.h"

inline void WriteInterfaceArchive(const std::string& path, int maskWidth = 32) {
  std::vector<ArcInputFile> art;
  std::string error;
  ASSERT_TRUE(BuildInterfaceArt(&art, &error)) << error;
  if (maskWidth != 32) {
    std::vector<ArcInputFile> cursor;
    ASSERT_TRUE(BuildCursorArt(&cursor, maskWidth, &error)) << error;
    for (ArcInputFile& f : art)
      if (f.name == "cursor.msk") f = cursor[1];
  }
  ASSERT_TRUE(WriteArchiveFile(path.c_str(), art, &error)) << error;
}
