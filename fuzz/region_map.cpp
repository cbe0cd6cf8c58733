// Parses random bytes as a ".tbl" click map and as a saved RegionMap record: an accepted map has a
// terminated mask name and variable indices within the script's variables, and formats back to the same
// bytes; the grid moves over an accepted table keep the cursor on the grid; an accepted record holds only
// values the map's functions can index with.
#include <cstdint>
#include <cstring>

#include "screens/regionmap.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegionMapFileData file;
  if (ParseRegionMapFile(data, size, &file)) {
    if (!memchr(file.maskName, 0, sizeof file.maskName)) __builtin_trap();
    for (uint32_t v : file.varIndex)
      if (v >= SCRIPT_VARIABLE_COUNT) __builtin_trap();
    uint8_t back[kRegionMapFileSize];
    FormatRegionMapFile(file, back);
    if (memcmp(back, data, kRegionMapFileSize) != 0) __builtin_trap();
    // The table's moves, with the variables switched on by the input's own bytes.
    memset(&RegionMap, 0, sizeof RegionMap);
    memcpy(RegionMap.varIndex, file.varIndex, sizeof RegionMap.varIndex);
    memcpy(RegionMap.grid, file.grid, sizeof RegionMap.grid);
    RegionMap.loaded = 1;
    for (uint32_t v : file.varIndex) ScriptVariables[v] = (int16_t)(v & 1);
    for (size_t i = 0; i < 64; i++) {
      switch (data[13 + i] & 3) {
        case 0: RegionMap.hoverRegion = (int16_t)MoveRegionCursorUp(); break;
        case 1: RegionMap.hoverRegion = (int16_t)MoveRegionCursorDown(); break;
        case 2: RegionMap.hoverRegion = (int16_t)MoveRegionCursorLeft(); break;
        default: RegionMap.hoverRegion = (int16_t)MoveRegionCursorRight(); break;
      }
      if (RegionMap.cursorRow < 0 || RegionMap.cursorRow >= kRegionGridRows || RegionMap.cursorColumn < 0 ||
          RegionMap.cursorColumn >= kRegionGridColumns)
        __builtin_trap();
    }
    memset(&RegionMap, 0, sizeof RegionMap);
    memset(ScriptVariables, 0, sizeof ScriptVariables);
  }
  if (size >= kRegionMapRecordSize) {
    RegionMapRecord r;
    if (RegionMapFromBytes(data, kRegionMapRecordSize, &r)) {
      if (!memchr(r.tableName, 0, sizeof r.tableName) || r.cursorRow < 0 || r.cursorRow >= kRegionGridRows ||
          r.cursorColumn < 0 || r.cursorColumn >= kRegionGridColumns || r.hoverRegion < 0 ||
          r.hoverRegion > kRegionCount)
        __builtin_trap();
    }
  }
  return 0;
}
