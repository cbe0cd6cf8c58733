#include "screens/regionmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/archive.h"
#include "display/loaders.h"
#include "display/wip.h"
#include "platform/files.h"
#include "script/variables.h"

RegionMapRecord RegionMap;

// The mask's bytes (maskWidth x maskHeight, one region id per screen pixel). Lifetime: from a successful
// LoadRegionMap until ClearRegionMap or the next load.
static struct {
  void* raw;
  uint8_t* bytes;
} s_mask;

static const char kChip[] = "CHIP.ARC";
enum { kScreenWidth = 800, kScreenHeight = 600 };

static uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16), p[3] = (uint8_t)(v >> 24);
}

int ParseRegionMapFile(const uint8_t* data, size_t size, RegionMapFileData* out) {
  if (!data || size < kRegionMapFileSize) return 0;
  RegionMapFileData f;
  f.firstWord = ReadU32(data);
  memcpy(f.maskName, data + 4, kRegionMaskNameField);
  // At most 8 characters and their terminator: a name filling all 9 bytes is outside the format.
  if (!memchr(f.maskName, 0, kRegionMaskNameField) || f.maskName[0] == 0) return 0;
  for (int i = 0; i < kRegionCount; i++) {
    f.varIndex[i] = ReadU32(data + 13 + 4 * i);
    if (f.varIndex[i] >= SCRIPT_VARIABLE_COUNT) return 0;
  }
  memcpy(f.grid, data + 13 + 4 * kRegionCount, sizeof f.grid);
  *out = f;
  return 1;
}

void FormatRegionMapFile(const RegionMapFileData& file, uint8_t out[kRegionMapFileSize]) {
  WriteU32(out, file.firstWord);
  memcpy(out + 4, file.maskName, kRegionMaskNameField);
  for (int i = 0; i < kRegionCount; i++) WriteU32(out + 13 + 4 * i, file.varIndex[i]);
  memcpy(out + 13 + 4 * kRegionCount, file.grid, sizeof file.grid);
}

static void FreeRegionMask() {
  free(s_mask.raw);
  s_mask.raw = nullptr;
  s_mask.bytes = nullptr;
}

void ClearRegionMap() {
  FreeRegionMask();
  memset(&RegionMap, 0, sizeof RegionMap);
}

// The ".tbl" fields, read in file order: at most the format's bytes; what follows them is never looked at.
static int ReadTableFile(const char* name, const char* archive, std::vector<uint8_t>* out) {
  uint32_t size = 0;
  FILE* f = archive && archive[0] ? OpenArchiveEntry(PictureArchiveUsesInstallDir(), name, archive, &size)
                                  : PlatformOpenFile("", name, "rb");
  if (!f) return 0;
  size_t want = kRegionMapFileSize;
  if (archive && archive[0] && size < want) want = size;
  out->resize(want);
  size_t got = fread(out->data(), 1, want, f);
  fclose(f);
  out->resize(got);
  return 1;
}

int LoadRegionMap(const char* name, const char* archive) {
  if (RegionMap.loaded) ClearRegionMap();
  FreeRegionMask();
  // The name field holds 13 bytes and the terminator; a longer name is refused, never cut.
  if (!name || strlen(name) >= kRegionTableNameField) return 0;
  memset(RegionMap.tableName, 0, sizeof RegionMap.tableName);
  memcpy(RegionMap.tableName, name, strlen(name));
  std::vector<uint8_t> bytes;
  RegionMapFileData file;
  if (!ReadTableFile(name, archive, &bytes) || !ParseRegionMapFile(bytes.data(), bytes.size(), &file)) return 0;
  RegionMap.firstWord = file.firstWord;
  memcpy(RegionMap.varIndex, file.varIndex, sizeof RegionMap.varIndex);
  memcpy(RegionMap.grid, file.grid, sizeof RegionMap.grid);
  char maskName[kRegionMaskNameField + 4];
  snprintf(maskName, sizeof maskName, "%s.msk", file.maskName);
  WipFrameRecord info;
  uint32_t depth = 0;
  if (!ReadWipFrameInfo(kChip, maskName, 1, &info, &depth) || depth != 8 || info.width == 0 || info.height == 0 ||
      info.width > kScreenWidth || info.height > kScreenHeight)
    return 0;
  void* raw = nullptr;
  unsigned char* bytesOut = nullptr;
  if (!LoadMaskImageOfSize(kChip, maskName, info.width, info.height, &raw, &bytesOut)) return 0;
  s_mask.raw = raw;
  s_mask.bytes = bytesOut;
  RegionMap.maskWidth = (int32_t)info.width;
  RegionMap.maskHeight = (int32_t)info.height;
  RegionMap.loaded = 1;
  return 1;
}

// Region r (1..255) is enabled while the variable its table entry r - 1 names is non-zero.
static int RegionEnabled(int32_t r) {
  if (r < 1 || r > kRegionCount) return 0;
  uint32_t v = RegionMap.varIndex[r - 1];
  return v < SCRIPT_VARIABLE_COUNT && ScriptVariables[v] != 0;
}

int32_t HitTestRegionMap(int32_t x, int32_t y) {
  if (!RegionMap.loaded || !s_mask.bytes) return 0;
  if (x < 0 || y < 0 || x >= RegionMap.maskWidth || y >= RegionMap.maskHeight) return 0;
  int32_t r = s_mask.bytes[(size_t)y * (size_t)RegionMap.maskWidth + (size_t)x];
  return r > 0 && RegionEnabled(r) ? r : 0;
}

static int CellEnabled(int row, int column) { return RegionEnabled(RegionMap.grid[row][column]); }

// The cell becomes the grid cursor; its region id is returned.
static int32_t TakeCell(int row, int column) {
  RegionMap.cursorRow = row;
  RegionMap.cursorColumn = column;
  return RegionMap.grid[row][column];
}

int32_t FindFirstRegion() {
  for (int row = 0; row < kRegionGridRows; row++)
    for (int column = 0; column < kRegionGridColumns; column++)
      if (CellEnabled(row, column)) return TakeCell(row, column);
  RegionMap.cursorRow = RegionMap.cursorColumn = 0;
  return 0;
}

// The grid cursor, kept on the grid (a record restored from elsewhere never indexes past it).
static void Cursor(int* row, int* column) {
  *row = RegionMap.cursorRow < 0 ? 0 : RegionMap.cursorRow >= kRegionGridRows ? kRegionGridRows - 1 : RegionMap.cursorRow;
  *column = RegionMap.cursorColumn < 0                      ? 0
            : RegionMap.cursorColumn >= kRegionGridColumns ? kRegionGridColumns - 1
                                                           : RegionMap.cursorColumn;
}

// Rows from `first` stepping by `rowStep` while inside the grid, each scanned leftward (`leftward`) or
// rightward; the first enabled cell is taken. 1 when one was found.
static int ScanRows(int first, int rowStep, int leftward, int32_t* id) {
  for (int row = first; row >= 0 && row < kRegionGridRows; row += rowStep)
    for (int i = 0; i < kRegionGridColumns; i++) {
      int column = leftward ? kRegionGridColumns - 1 - i : i;
      if (CellEnabled(row, column)) return *id = TakeCell(row, column), 1;
    }
  return 0;
}

// The direction's moves share one shape: first along the cursor's own line (nearest first), then whole rows
// in the given orders. Nothing found leaves the cursor and answers the id under it.
static int32_t MoveRegionCursor(int dRow, int dColumn) {
  if (RegionMap.hoverRegion == 0) return FindFirstRegion();
  int row, column;
  Cursor(&row, &column);
  int32_t id;
  if (dRow != 0) {  // up or down: the same column first, then the rows beyond
    for (int r = row + dRow; r >= 0 && r < kRegionGridRows; r += dRow)
      if (CellEnabled(r, column)) return TakeCell(r, column);
    if (ScanRows(row + dRow, dRow, dRow < 0, &id)) return id;
  } else {  // left or right: the same row first, then rows before and after
    for (int c = column + dColumn; c >= 0 && c < kRegionGridColumns; c += dColumn)
      if (CellEnabled(row, c)) return TakeCell(row, c);
    if (ScanRows(row + dColumn, dColumn, dColumn > 0, &id)) return id;
    if (ScanRows(row - dColumn, -dColumn, dColumn > 0, &id)) return id;
  }
  return RegionMap.grid[row][column];
}

int32_t MoveRegionCursorUp() { return MoveRegionCursor(-1, 0); }
int32_t MoveRegionCursorDown() { return MoveRegionCursor(1, 0); }
int32_t MoveRegionCursorLeft() { return MoveRegionCursor(0, -1); }
int32_t MoveRegionCursorRight() { return MoveRegionCursor(0, 1); }

void HandleRegionMapKeys(int up, int left, int down, int right, int confirm, int cancel) {
  if (!RegionMap.loaded) return;
  if (up) RegionMap.hoverRegion = (int16_t)MoveRegionCursorUp();
  if (left) RegionMap.hoverRegion = (int16_t)MoveRegionCursorLeft();
  if (down) RegionMap.hoverRegion = (int16_t)MoveRegionCursorDown();
  if (right) RegionMap.hoverRegion = (int16_t)MoveRegionCursorRight();
  if (confirm) RegionMap.clickState = 1;
  if (cancel) RegionMap.clickState = -1;
  if (!confirm && !cancel) RegionMap.clickState = 0;
}

void HandleRegionMapHover(int32_t x, int32_t y) {
  if (RegionMap.loaded) RegionMap.hoverRegion = (int16_t)HitTestRegionMap(x, y);
}

void SetRegionMapClickState(int16_t state) {
  if (RegionMap.loaded) RegionMap.clickState = state;
}

void RegionMapToBytes(uint8_t out[kRegionMapRecordSize]) {
  RegionMapRecord r = RegionMap;
  r.maskRawField = r.maskField = 0;
  r.pad = 0;
  // The record is laid out exactly as the saves store it (checked above), little-endian like the host.
  memcpy(out, &r, sizeof r);
}

int RegionMapFromBytes(const uint8_t* data, size_t size, RegionMapRecord* out) {
  if (!data || size != kRegionMapRecordSize) return 0;
  RegionMapRecord r;
  memcpy(&r, data, sizeof r);
  r.maskRawField = r.maskField = 0;
  r.pad = 0;
  const char* end = (const char*)memchr(r.tableName, 0, sizeof r.tableName);
  if (!end) return 0;
  if (r.tableName[0] && !PlatformIsPlainName(r.tableName)) return 0;
  if (r.clickState < -1 || r.clickState > 1 || r.hoverRegion < 0 || r.hoverRegion > kRegionCount) return 0;
  if (r.cursorColumn < 0 || r.cursorColumn >= kRegionGridColumns || r.cursorRow < 0 ||
      r.cursorRow >= kRegionGridRows)
    return 0;
  for (uint32_t v : r.varIndex)
    if (v >= SCRIPT_VARIABLE_COUNT) return 0;
  *out = r;
  return 1;
}

int RestoreRegionMap(const RegionMapRecord& staged) {
  FreeRegionMask();
  RegionMap = staged;
  RegionMap.loaded = 0;
  if (!staged.loaded) return 1;
  char name[kRegionTableNameField];
  memcpy(name, staged.tableName, sizeof name);
  return LoadRegionMap(name, kChip);
}
