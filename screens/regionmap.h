// Region maps: clickable areas of the screen for the script. A ".tbl" click map names an 8-bit mask of
// "CHIP.ARC" whose bytes are region ids at screen positions, ties each region id to the script variable
// that enables it, and lays the regions on an 18 x 16 grid for keyboard and pad navigation. The map draws
// nothing; the script reads the click state and the region under the cursor (REGION_READ).
//
// ".tbl" layout, little-endian, kRegionMapFileSize bytes (any bytes after them are never read): u32 first
// word (kept, unused); char[9] mask name (NUL-terminated, at most 8 characters; ".msk" is appended); 255 x u32
// variable indices (entry i - 1 enables region i, each below 3000); 18 rows x 16 bytes of grid region ids
// (0 = empty cell).
//
// Lifetime: RegionMap is a game record: zero at game start, filled by REGION_LOAD, zeroed by REGION_CLEAR,
// a return to the title and a new load, and stored whole in the slot saves (1,360 bytes, pointer fields
// written as 0). The mask bytes live in a block of their own beside it, from a successful load until the
// record is cleared. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  kRegionMapFileSize = 1321,
  kRegionMapRecordSize = 1360,
  kRegionGridRows = 18,
  kRegionGridColumns = 16,
  kRegionCount = 255,
  kRegionMaskNameField = 9,
  kRegionTableNameField = 14,
};

// The saved record, field for field in the saves' layout (pointer fields are 32-bit words, always 0 here).
struct RegionMapRecord {
  uint32_t loaded;
  char tableName[kRegionTableNameField];  // the ".tbl" name as passed, terminated
  int16_t clickState;                     // 1 confirmed, -1 cancelled, 0 nothing this pass
  int16_t hoverRegion;                    // region under the cursor, 0 for none
  uint16_t pad;
  uint32_t firstWord;
  int32_t maskWidth, maskHeight;          // of the mask's first frame
  int32_t cursorColumn, cursorRow;        // the grid cursor, 0..15 and 0..17
  uint32_t varIndex[kRegionCount];        // entry r - 1 enables region r
  uint32_t maskRawField, maskField;       // the saves' pointer words: 0
  uint8_t grid[kRegionGridRows][kRegionGridColumns];
};
static_assert(sizeof(RegionMapRecord) == kRegionMapRecordSize, "saved record");
static_assert(offsetof(RegionMapRecord, clickState) == 18 && offsetof(RegionMapRecord, firstWord) == 24 &&
                  offsetof(RegionMapRecord, varIndex) == 44 && offsetof(RegionMapRecord, grid) == 1072,
              "saved record layout");

extern RegionMapRecord RegionMap;

// The fields of a ".tbl" file.
struct RegionMapFileData {
  uint32_t firstWord;
  char maskName[kRegionMaskNameField];
  uint32_t varIndex[kRegionCount];
  uint8_t grid[kRegionGridRows][kRegionGridColumns];
};

// Parses the first kRegionMapFileSize bytes of a ".tbl" image of `size` bytes (the rest is ignored). 0 when it
// is shorter, when the mask name is empty or fills its field without a terminator, or when a variable index is
// 3000 or more.
int ParseRegionMapFile(const uint8_t* data, size_t size, RegionMapFileData* out);

// The ".tbl" image of `file` (the tools' writer and the tests).
void FormatRegionMapFile(const RegionMapFileData& file, uint8_t out[kRegionMapFileSize]);

// Loads the click map `name` (with its ".tbl") from `archive` (null or empty: a plain file of the current
// folder) and its mask from "CHIP.ARC". A loaded map is cleared first; a record that is not loaded keeps its
// click state, region under the cursor and grid cursor (a game load restores them first). 0, the record not
// loaded, for a name that does not fit 13 bytes, a missing, short or malformed file, or a mask that is
// missing, not 8-bit, empty or larger than the 800 x 600 screen.
int LoadRegionMap(const char* name, const char* archive);

// Frees the mask and zeroes the whole record.
void ClearRegionMap();

// The enabled region id at screen position (x, y), or 0.
int32_t HitTestRegionMap(int32_t x, int32_t y);

// The first enabled grid cell (rows from the top, columns from the left) becomes the grid cursor and its
// region id is returned; with none the cursor is (0, 0) and 0 is returned.
int32_t FindFirstRegion();

// The grid cursor moved to the next enabled cell in a direction; each returns the region id now under the
// cursor (the caller stores it as the region under the cursor). When the region under the cursor is 0 the
// move is FindFirstRegion.
int32_t MoveRegionCursorUp();
int32_t MoveRegionCursorLeft();
int32_t MoveRegionCursorDown();
int32_t MoveRegionCursorRight();

// The map's part of the input, for the dispatch (each does nothing while no map is loaded):
// a keyboard or pad pass: the pressed directions move the grid cursor (up, left, down, right in that order,
// each storing its result as the region under the cursor); `confirm` (Return, pad 0) sets the click state
// to 1, `cancel` (Space, pad 1, numeric-pad 7) to -1 and wins; a pass with neither sets it to 0.
void HandleRegionMapKeys(int up, int left, int down, int right, int confirm, int cancel);
// The pointer's hover: the region under the cursor from the hit test (the grid cursor stays).
void HandleRegionMapHover(int32_t x, int32_t y);
// The pointer's buttons: a left click 1, a right click -1, a mouse pass with no button pressed 0.
void SetRegionMapClickState(int16_t state);

// The record in the saves' layout (pointer words 0).
void RegionMapToBytes(uint8_t out[kRegionMapRecordSize]);
// Checks a saved image and stages it in `out`: 0 when the size is not kRegionMapRecordSize, the table name is
// not terminated in its field or not a plain ".tbl" name, the click state is not -1..1, the region under the
// cursor is not 0..255, the grid cursor lies off the grid, or a variable index is 3000 or more.
int RegionMapFromBytes(const uint8_t* data, size_t size, RegionMapRecord* out);
// Makes a staged record the game's: the old mask is freed, the record taken with loaded cleared and, when it
// was loaded, the map reloaded by its name from "CHIP.ARC" (its states kept). The reload's result.
int RestoreRegionMap(const RegionMapRecord& staged);
