// Region maps: the ".tbl" reader and its refusals, the hit test, hover and clicks across passes, the grid's
// keyboard order, the saved record, and the three opcodes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "screens/regionmap.h"
#include "tests/script/fixture.h"
#include "tools/lib/tblwrite.h"
#include "tools/lib/wipwrite.h"

namespace {

// Three regions on a 200 x 100 mask: 1 at the left, 2 in the middle, 3 at the right, enabled by variables
// 100, 101 and 102; on the grid 1 at (2, 3), 2 at (2, 9), 3 at (5, 1).
const std::vector<RegionSpec> kThree = {
    {1, 0, 0, 50, 100, 100, 2, 3}, {2, 60, 20, 120, 80, 101, 2, 9}, {3, 150, 0, 200, 100, 102, 5, 1}};

struct RegionMapTest : ScriptFolder {
  std::vector<ArcInputFile> chip;
  void SetUp() override {
    ScriptFolder::SetUp();
    Settings.InstallType = 2;
    ClearRegionMap();
    Add("map", "mapmask", 200, 100, kThree);
    WriteChip();
    for (int v : {100, 101, 102}) ScriptVariables[v] = 1;
  }
  void TearDown() override {
    ClearRegionMap();
    ScriptFolder::TearDown();
  }
  void Add(const std::string& table, const std::string& mask, int w, int h, const std::vector<RegionSpec>& r) {
    std::string error;
    ASSERT_TRUE(BuildRegionMapFiles(table, mask, w, h, r, &chip, &error)) << error;
  }
  void WriteChip() {
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), chip, &error)) << error;
  }
  std::vector<unsigned char>& Entry(const std::string& name) {
    for (auto& f : chip)
      if (f.name == name) return f.data;
    ADD_FAILURE() << name;
    return chip[0].data;
  }
};

TEST_F(RegionMapTest, LookupAtChosenPoints) {
  ASSERT_EQ(LoadRegionMap("map.tbl", "CHIP.ARC"), 1);
  EXPECT_EQ(RegionMap.loaded, 1u);
  EXPECT_STREQ(RegionMap.tableName, "map.tbl");
  EXPECT_EQ(RegionMap.maskWidth, 200);
  EXPECT_EQ(RegionMap.maskHeight, 100);
  const struct {
    int32_t x, y, id;
  } points[] = {{0, 0, 1},    {49, 99, 1},  {50, 50, 0},   {60, 20, 2},  {119, 79, 2}, {60, 19, 0},
                {120, 50, 0}, {150, 0, 3},  {199, 99, 3},  {200, 50, 0}, {-1, 50, 0},  {10, 100, 0},
                {10, -1, 0},  {1000, 1000, 0}};
  for (const auto& p : points) EXPECT_EQ(HitTestRegionMap(p.x, p.y), p.id) << p.x << "," << p.y;
  // Region 2's variable is the table's second entry: clearing it hides region 2 only.
  ScriptVariables[101] = 0;
  EXPECT_EQ(HitTestRegionMap(60, 20), 0);
  EXPECT_EQ(HitTestRegionMap(0, 0), 1);
  EXPECT_EQ(HitTestRegionMap(150, 0), 3);
}

TEST_F(RegionMapTest, HoverAndClickAcrossPasses) {
  ASSERT_EQ(LoadRegionMap("map.tbl", "CHIP.ARC"), 1);
  // Each pass: the pointer's hover, then its button (1 left, -1 right, 0 none).
  const struct {
    int32_t x, y;
    int16_t button;
    int16_t click, region;
  } passes[] = {{10, 10, 0, 0, 1}, {70, 30, 1, 1, 2}, {70, 30, 0, 0, 2}, {55, 30, 0, 0, 0},
                {160, 5, -1, -1, 3}, {160, 5, 0, 0, 3}, {160, 5, 1, 1, 3}};
  for (const auto& p : passes) {
    HandleRegionMapHover(p.x, p.y);
    SetRegionMapClickState(p.button);
    EXPECT_EQ(RegionMap.clickState, p.click) << p.x;
    EXPECT_EQ(RegionMap.hoverRegion, p.region) << p.x;
  }
  // The grid cursor is the keyboard's: the hover leaves it alone.
  EXPECT_EQ(RegionMap.cursorRow, 0);
  EXPECT_EQ(RegionMap.cursorColumn, 0);
  // Keys: confirm 1, cancel -1 (wins over confirm), neither 0.
  HandleRegionMapKeys(0, 0, 0, 0, 1, 0);
  EXPECT_EQ(RegionMap.clickState, 1);
  HandleRegionMapKeys(0, 0, 0, 0, 1, 1);
  EXPECT_EQ(RegionMap.clickState, -1);
  HandleRegionMapKeys(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(RegionMap.clickState, 0);
  // Nothing is kept while no map is loaded.
  ClearRegionMap();
  HandleRegionMapHover(70, 30);
  SetRegionMapClickState(1);
  EXPECT_EQ(RegionMap.hoverRegion, 0);
  EXPECT_EQ(RegionMap.clickState, 0);
}

TEST_F(RegionMapTest, KeyboardNavigationOrder) {
  // A grid of six regions:      column 0  3  7  15
  //   row 0                             .  4  .  6
  //   row 2                             1  .  2  .
  //   row 4                             .  5  .  .       (region 5 disabled at first)
  //   row 9                             3  .  .  .
  std::vector<RegionSpec> r = {{1, 0, 0, 1, 1, 200, 2, 0},  {2, 0, 0, 1, 1, 201, 2, 7}, {3, 0, 0, 1, 1, 202, 9, 0},
                               {4, 0, 0, 1, 1, 203, 0, 3},  {5, 0, 0, 1, 1, 204, 4, 3}, {6, 0, 0, 1, 1, 205, 0, 15}};
  chip.clear();
  Add("grid", "gridmask", 8, 8, r);
  WriteChip();
  for (int v = 200; v <= 205; v++) ScriptVariables[v] = 1;
  ScriptVariables[204] = 0;
  ASSERT_EQ(LoadRegionMap("grid.tbl", "CHIP.ARC"), 1);
  // The moves one at a time, each against the search order of its direction.
  RegionMap.hoverRegion = 0;
  EXPECT_EQ(MoveRegionCursorDown(), 4);  // first enabled cell: (0, 3)
  RegionMap.hoverRegion = 4;
  // Down from (0, 3): column 3 below holds only disabled 5; then rows 1.. from the left: row 2 column 0.
  EXPECT_EQ(MoveRegionCursorDown(), 1);
  EXPECT_EQ(RegionMap.cursorRow, 2);
  EXPECT_EQ(RegionMap.cursorColumn, 0);
  // Right along row 2: region 2.
  EXPECT_EQ(MoveRegionCursorRight(), 2);
  // Right again: nothing more in row 2; the rows below scanned from the right: row 9's region 3.
  EXPECT_EQ(MoveRegionCursorRight(), 3);
  EXPECT_EQ(RegionMap.cursorRow, 9);
  // Up from (9, 0): column 0 above holds region 1 at row 2.
  EXPECT_EQ(MoveRegionCursorUp(), 1);
  // Up from (2, 0): column 0 has nothing above; the nearest row above with any cell, its rightmost: 6.
  EXPECT_EQ(MoveRegionCursorUp(), 6);
  EXPECT_EQ(RegionMap.cursorRow, 0);
  EXPECT_EQ(RegionMap.cursorColumn, 15);
  // Up from row 0 finds nothing: the cursor stays and answers its own cell.
  EXPECT_EQ(MoveRegionCursorUp(), 6);
  // Left from (0, 15): region 4 in the same row.
  EXPECT_EQ(MoveRegionCursorLeft(), 4);
  // Left from (0, 3): nothing left of it, no rows above; the rows below, each from the left: region 1.
  EXPECT_EQ(MoveRegionCursorLeft(), 1);
  // Left from (2, 0): the rows above first, each from the left: region 4 at (0, 3).
  EXPECT_EQ(MoveRegionCursorLeft(), 4);
  // Enabling region 5 makes it the next stop below region 4.
  ScriptVariables[204] = 1;
  EXPECT_EQ(MoveRegionCursorDown(), 5);
  // The keyboard handler stores each answer as the region under the cursor, moves in the order u, l, d, r.
  HandleRegionMapKeys(1, 0, 0, 0, 0, 0);
  EXPECT_EQ(RegionMap.hoverRegion, 4);
  // With every region disabled each move answers 0 and the cursor goes to (0, 0).
  for (int v = 200; v <= 205; v++) ScriptVariables[v] = 0;
  RegionMap.hoverRegion = 0;
  for (auto move : {MoveRegionCursorUp, MoveRegionCursorDown, MoveRegionCursorLeft, MoveRegionCursorRight}) {
    EXPECT_EQ(move(), 0);
    EXPECT_EQ(RegionMap.cursorRow, 0);
    EXPECT_EQ(RegionMap.cursorColumn, 0);
  }
}

TEST_F(RegionMapTest, MalformedFilesAreRefusedAndLeaveTheMapNotLoaded) {
  // A good load first: a refused one must not leave it loaded.
  auto good = Entry("map.tbl");
  auto mutate = [&](const std::string& name, const std::function<void(std::vector<unsigned char>&)>& f) {
    std::vector<unsigned char> bytes = good;
    f(bytes);
    chip.push_back({name, bytes});
  };
  mutate("short.tbl", [](auto& b) { b.resize(1320); });
  mutate("empty.tbl", [](auto& b) { b.clear(); });
  mutate("noterm.tbl", [](auto& b) { memcpy(&b[4], "ABCDEFGHI", 9); });
  mutate("noname.tbl", [](auto& b) { b[4] = 0; });
  mutate("badvar.tbl", [](auto& b) { b[13 + 4 * 7] = 0xb8, b[14 + 4 * 7] = 0x0b; });  // 3000
  mutate("hugevar.tbl", [](auto& b) { b[16 + 4 * 254] = 0x80; });
  mutate("nomask.tbl", [](auto& b) { memcpy(&b[4], "nothere\0", 8); });
  mutate("path.tbl", [](auto& b) { memcpy(&b[4], "../x\0", 5); });
  mutate("deep.tbl", [](auto& b) { memcpy(&b[4], "deep\0", 5); });
  mutate("wide.tbl", [](auto& b) { memcpy(&b[4], "wide\0", 5); });
  mutate("empty8.tbl", [](auto& b) { memcpy(&b[4], "none\0", 5); });
  // Masks of the wrong kind: 24-bit, larger than the screen, without pixels.
  std::string error;
  WipFrameData picture;
  picture.width = 4, picture.height = 4;
  picture.pixels.assign(48, 9);
  ArcInputFile deep{"deep.msk", {}};
  ASSERT_TRUE(BuildWipFile(24, {picture}, &deep.data, &error)) << error;
  chip.push_back(deep);
  std::vector<ArcInputFile> extra;
  ASSERT_TRUE(BuildRegionMapFiles("w", "wide", 801, 2, {}, &extra, &error)) << error;
  chip.push_back(extra[1]);
  WipFrameData none;
  none.palette = GreyWipPalette();
  ArcInputFile empty{"none.msk", {}};
  ASSERT_TRUE(BuildWipFile(8, {none}, &empty.data, &error)) << error;
  chip.push_back(empty);
  WriteChip();
  for (const char* name : {"short.tbl", "empty.tbl", "noterm.tbl", "noname.tbl", "badvar.tbl",
                           "hugevar.tbl", "nomask.tbl", "path.tbl", "deep.tbl", "wide.tbl", "empty8.tbl",
                           "missing.tbl", "fourteenchars.tbl", "../map.tbl"}) {
    ASSERT_EQ(LoadRegionMap("map.tbl", "CHIP.ARC"), 1);
    EXPECT_EQ(LoadRegionMap(name, "CHIP.ARC"), 0) << name;
    EXPECT_EQ(RegionMap.loaded, 0u) << name;
    EXPECT_EQ(HitTestRegionMap(0, 0), 0) << name;
  }
  // A plain file of the current folder when no archive is named.
  WriteBytes(dir / "loose.tbl", good);
  EXPECT_EQ(LoadRegionMap("loose.tbl", nullptr), 1);
  WriteBytes(dir / "loose.tbl", std::vector<unsigned char>(good.begin(), good.end() - 1));
  EXPECT_EQ(LoadRegionMap("loose.tbl", ""), 0);
}

TEST_F(RegionMapTest, BytesAfterTheTableAreNeverRead) {
  // The fields are read in file order; whatever follows the grid (here bytes that would be a bad table if they
  // were taken for one) changes nothing, in an archive entry and in a plain file alike.
  std::vector<unsigned char> longer = Entry("map.tbl");
  longer.insert(longer.end(), 700, 0xff);
  chip.push_back({"long.tbl", longer});
  WriteChip();
  WriteBytes(dir / "loose.tbl", longer);
  for (const char* archive : {"CHIP.ARC", ""}) {
    ASSERT_EQ(LoadRegionMap(archive[0] ? "long.tbl" : "loose.tbl", archive), 1) << archive;
    EXPECT_EQ(RegionMap.maskWidth, 200);
    EXPECT_EQ(HitTestRegionMap(70, 30), 2);
    EXPECT_EQ(FindFirstRegion(), 1);
    EXPECT_EQ(RegionMap.cursorRow, 2);
    EXPECT_EQ(RegionMap.cursorColumn, 3);
  }
}

TEST_F(RegionMapTest, TheOpcodesLoadReadAndClear) {
  WriteLoose("START", R"(
    REGION_LOAD "map"
  loop:
    REGION_READ 10, 11
    IF 10 != 0, loop
    REGION_CLEAR
    VAR 1, 12, 0, 1
    REGION_LOAD "gone"
    END
  )");
  ASSERT_EQ(LoadScript(nullptr, "START"), 1);
  EXPECT_EQ(RunScript(0, 0), 1);  // loads the map and yields at the first read
  EXPECT_EQ(RegionMap.loaded, 1u);
  HandleRegionMapHover(70, 30);
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[10], 0);
  EXPECT_EQ(ScriptVariables[11], 2);
  SetRegionMapClickState(1);
  HandleRegionMapHover(160, 30);
  // The read copies the click and the region; the loop ends, the map is cleared, and the missing map is fatal.
  EXPECT_EQ(RunScript(0, 0), 1);
  EXPECT_EQ(ScriptVariables[10], 1);
  EXPECT_EQ(ScriptVariables[11], 3);
  EXPECT_EQ(RunScript(0, 0), 0);
  EXPECT_EQ(ScriptVariables[12], 1);
  EXPECT_EQ(RegionMap.loaded, 0u);
  EXPECT_EQ(RegionMap.hoverRegion, 0);
  EXPECT_TRUE(ScriptHalted());
  EXPECT_EQ(TakeCloseMessage(), 1);
}

TEST_F(RegionMapTest, SavedRecordRoundTripsAndIsChecked) {
  ASSERT_EQ(LoadRegionMap("map.tbl", "CHIP.ARC"), 1);
  HandleRegionMapKeys(0, 0, 1, 0, 1, 0);  // the first region, confirmed
  ASSERT_EQ(RegionMap.hoverRegion, 1);
  uint8_t bytes[kRegionMapRecordSize];
  RegionMapToBytes(bytes);
  // The layout: loaded at 0, the name at 4, the states at 18 and 20, the grid at 1072; pointer words 0.
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::string((const char*)bytes + 4), "map.tbl");
  EXPECT_EQ(bytes[18], 1);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(bytes[1072 + 2 * 16 + 3], 1);
  for (int i = 1064; i < 1072; i++) EXPECT_EQ(bytes[i], 0);
  // Restored into a cleared game: the states survive the reload.
  ClearRegionMap();
  RegionMapRecord staged;
  ASSERT_EQ(RegionMapFromBytes(bytes, sizeof bytes, &staged), 1);
  ASSERT_EQ(RestoreRegionMap(staged), 1);
  EXPECT_EQ(RegionMap.loaded, 1u);
  EXPECT_EQ(RegionMap.clickState, 1);
  EXPECT_EQ(RegionMap.hoverRegion, 1);
  EXPECT_EQ(RegionMap.cursorRow, 2);
  EXPECT_EQ(HitTestRegionMap(70, 30), 2);
  // Refusals: each leaves `staged` untouched.
  const struct {
    int offset;
    uint8_t value;
  } bad[] = {{4 + 13, 'x'}, {18, 2}, {19, 0x80}, {21, 0x80}, {20, 0xff}, {36, 16}, {40, 18}, {39, 0x80},
             {44 + 1, 0x0c}};
  for (const auto& b : bad) {
    uint8_t copy[kRegionMapRecordSize];
    memcpy(copy, bytes, sizeof copy);
    if (b.offset == 4 + 13) memset(copy + 4, 'x', 14);
    if (b.offset == 20) copy[21] = 0x01;  // region 511
    copy[b.offset] = b.value;
    RegionMapRecord out;
    memset(&out, 0x5a, sizeof out);
    EXPECT_EQ(RegionMapFromBytes(copy, sizeof copy, &out), 0) << b.offset;
    EXPECT_EQ(((uint8_t*)&out)[0], 0x5a);
  }
  EXPECT_EQ(RegionMapFromBytes(bytes, sizeof bytes - 1, &staged), 0);
  memcpy(bytes + 4, "../x.tbl\0", 9);
  EXPECT_EQ(RegionMapFromBytes(bytes, sizeof bytes, &staged), 0);
}

}  // namespace
