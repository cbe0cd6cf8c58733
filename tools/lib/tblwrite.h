// Click maps for tests and the sample: a ".tbl" file and its 8-bit region mask painted from rectangles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/arcwrite.h"

// One region: its id (1..255) painted over the rectangle [left, right) x [top, bottom) of the mask, the
// script variable that enables it, and its grid cell (row 0..17, column 0..15; -1 for none).
struct RegionSpec {
  int id;
  int left, top, right, bottom;
  uint32_t variable;
  int row, column;
};

// Appends "TABLE.tbl" and "MASK.msk" (width x height, 0 outside every region) to `files`. 0 with `error`
// for a name that does not fit its field, or a region or cell outside the ranges.
int BuildRegionMapFiles(const std::string& table, const std::string& mask, int width, int height,
                        const std::vector<RegionSpec>& regions, std::vector<ArcInputFile>* files, std::string* error);
