/*
 * Builds a click map from rectangles: a zeroed table record holding the mask name, each region's
 * enabling variable and grid cell, plus an 8-bit grey mask with each region's id painted over its
 * rectangle. Both files are appended only after both are built, so any failure leaves `files`
 * unchanged.
 */
#include "tools/lib/tblwrite.h"

#include <cstring>

#include "screens/regionmap.h"
#include "tools/lib/wipwrite.h"

int BuildRegionMapFiles(const std::string& table, const std::string& mask, int width, int height,
                        const std::vector<RegionSpec>& regions, std::vector<ArcInputFile>* files, std::string* error) {
  // The table check also counts the four characters of ".tbl".
  if (mask.empty() || mask.size() >= kRegionMaskNameField || table.empty() || table.size() + 4 >= kRegionTableNameField ||
      width <= 0 || height <= 0) {
    *error = "region map: a name does not fit its field, or the mask is empty";
    return 0;
  }
  RegionMapFileData file;
  // Zeroing gives unused name bytes, variables and grid cells the value 0.
  memset(&file, 0, sizeof file);
  memcpy(file.maskName, mask.c_str(), mask.size());
  std::vector<unsigned char> bytes((size_t)width * height, 0);
  for (const RegionSpec& r : regions) {
    // Negative rows or columns pass here and are skipped below, meaning no grid cell.
    if (r.id < 1 || r.id > kRegionCount || r.row >= kRegionGridRows || r.column >= kRegionGridColumns) {
      *error = "region map: a region id or grid cell out of range";
      return 0;
    }
    file.varIndex[r.id - 1] = r.variable;
    if (r.row >= 0 && r.column >= 0) file.grid[r.row][r.column] = (uint8_t)r.id;
    // Pixels outside the mask are clipped, and where rectangles overlap, the later region wins.
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++)
        if (x >= 0 && y >= 0 && x < width && y < height) bytes[(size_t)y * width + x] = (unsigned char)r.id;
  }
  ArcInputFile tbl;
  tbl.name = table + ".tbl";
  tbl.data.resize(kRegionMapFileSize);
  FormatRegionMapFile(file, tbl.data.data());
  WipFrameData frame;
  frame.width = (uint32_t)width, frame.height = (uint32_t)height;
  frame.pixels = bytes;
  frame.palette = GreyWipPalette();
  ArcInputFile msk;
  msk.name = mask + ".msk";
  if (!BuildWipFile(8, {frame}, &msk.data, error)) return 0;
  files->push_back(std::move(tbl));
  files->push_back(std::move(msk));
  return 1;
}
