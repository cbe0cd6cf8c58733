// The system save "save00" and the game's initialisation and release around it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/game.h"
#include "app/settings.h"
#include "display/display.h"
#include "platform/random.h"
#include "platform/window.h"
#include "script/systemsave.h"
#include "script/variables.h"
#include "tests/frame/chip.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"
#include "tools/lib/scrasm.h"

namespace {

// SetUp clears the script variables, the read-text bitmap and the save state, and makes savedata
// so that save names save00 inside it. TearDown releases the game first, which may write the save,
// then the display and the window system.
class SystemSaveTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string save;
  void SetUp() override {
    Settings = SettingsRecord{};
    Settings.InstallType = 2;  // the interface pictures from InstallDir too
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    mkdir((dir / "savedata").c_str(), 0755);
    save = dir / "savedata/save00";
    memset(ScriptVariables, 0, sizeof ScriptVariables);
    memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
    ResetSystemSaveState();
    // The game's fixed surfaces need a display: a windowed one on the headless window driver.
    ASSERT_TRUE(PlatformSetWindowDriver("test"));
    PlatformTestWindowReset();
    ASSERT_TRUE(PlatformWindowInit(nullptr));
    ASSERT_TRUE(InitDisplayWindowed(nullptr, 0));
  }
  // RIO.ARC in InstallDir with a START script that waits a frame at a time.
  void WriteStartArchive() {
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScriptFile("start:\n WAIT\n GOTO start\n", &code, &error)) << error;
    ASSERT_TRUE(WriteArchiveFile((dir / "RIO.ARC").c_str(), {{"START.scr", code}}, &error)) << error;
    WriteInterfaceArchive(dir / "CHIP.ARC");
  }
  void TearDown() override {
    ReleaseGame();
    ResetSystemSaveState();
    ReleaseDisplay();
    PlatformWindowQuit();
  }
};

// save00 is 516000 bytes: variables 1000..2999 as 2-byte little-endian values (4000 bytes), then
// ReadTextBitmap's 1000 rows of 512 bytes.
TEST_F(SystemSaveTest, LayoutAndRoundTrip) {
  ASSERT_EQ(ReadSystemSave(), 0);  // no file: a first run
  ScriptVariables[999] = 11;       // not global: never stored
  ScriptVariables[1000] = 0x1234;
  ScriptVariables[1001] = -2;
  ScriptVariables[2999] = -32768;
  ReadTextBitmap[0][0] = 0x81;
  ReadTextBitmap[999][511] = 0x7E;
  // The write is allowed because a read happened first, even though that read found no file.
  ASSERT_EQ(WriteSystemSave(), 1);
  std::vector<unsigned char> b = ReadBytes(save);
  ASSERT_EQ(b.size(), 516000u);
  // Variable 1000 = 0x1234 is stored low byte first as 34 12, and -2 is stored as FE FF.
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(b[2], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(b[3998], 0x00);
  // Variable 2999 sits at (2999 - 1000) * 2 = 3998, so -32768 is stored as 00 80.
  EXPECT_EQ(b[3999], 0x80);
  EXPECT_EQ(b[4000], 0x81);
  // ReadTextBitmap[999][511] lands at 4000 + 999 * 512 + 511 = 515999, the last byte.
  EXPECT_EQ(b[515999], 0x7E);
  memset(ScriptVariables, 0, sizeof ScriptVariables);
  memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
  ASSERT_EQ(ReadSystemSave(), 1);
  EXPECT_EQ(ScriptVariables[999], 0);
  EXPECT_EQ(ScriptVariables[1000], 0x1234);
  EXPECT_EQ(ScriptVariables[1001], -2);
  EXPECT_EQ(ScriptVariables[2999], -32768);
  EXPECT_EQ(ReadTextBitmap[0][0], 0x81);
  EXPECT_EQ(ReadTextBitmap[999][511], 0x7E);
}

// Only whole variables are read from a short file: 3 bytes give variable 1000 alone. Anything past
// the file's end keeps its old value (-1 or 0xEE), and even a 0-byte file counts as read.
TEST_F(SystemSaveTest, ShortFileGivesItsPrefix) {
  const struct {
    size_t size;
    int lastVar;     // variables below this index (from 1000) are read
    size_t bitmap;   // bitmap bytes read
  } cases[] = {{0, 1000, 0}, {3, 1001, 0}, {4000, 3000, 0}, {4001, 3000, 1}, {515999, 3000, 511999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<unsigned char> file(c.size, 0x01);
    WriteBytes(save, file);
    for (int i = 1000; i < 3000; i++) ScriptVariables[i] = -1;
    memset(ReadTextBitmap, 0xEE, sizeof ReadTextBitmap);
    EXPECT_EQ(ReadSystemSave(), 1);
    // Two 0x01 bytes make 0x0101.
    for (int i = 1000; i < 3000; i++) ASSERT_EQ(ScriptVariables[i], i < c.lastVar ? 0x0101 : -1) << i;
    const uint8_t* bits = &ReadTextBitmap[0][0];
    for (size_t i = 0; i < sizeof ReadTextBitmap; i++) ASSERT_EQ(bits[i], i < c.bitmap ? 0x01 : 0xEE) << i;
  }
}

// Until ReadSystemSave has run, WriteSystemSave returns 0 and creates no file.
TEST_F(SystemSaveTest, NothingIsWrittenBeforeItWasRead) {
  EXPECT_EQ(WriteSystemSave(), 0);
  EXPECT_TRUE(ReadBytes(save).empty());
  EXPECT_NE(access(save.c_str(), F_OK), 0);
}

// ReadSystemSave returns 0 here as on a first run, but unlike a first run the later write is
// refused and the symlink stays.
TEST_F(SystemSaveTest, ASaveThatExistsButCannotBeOpenedIsNeverOverwritten) {
  ASSERT_EQ(symlink("save00", save.c_str()), 0);  // a loop: it exists, it cannot be opened
  EXPECT_EQ(ReadSystemSave(), 0);
  EXPECT_EQ(WriteSystemSave(), 0);
  struct stat st;
  ASSERT_EQ(lstat(save.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Only the first 516000 bytes of a longer file are read (variable 2999 = 0x0505), and the write
// replaces the file at exactly 516000.
TEST_F(SystemSaveTest, ReplacedWholeOverALongerFile) {
  WriteBytes(save, std::vector<unsigned char>(600000, 0x05));
  ASSERT_EQ(ReadSystemSave(), 1);
  EXPECT_EQ(ScriptVariables[2999], 0x0505);
  ASSERT_EQ(WriteSystemSave(), 1);
  EXPECT_EQ(ReadBytes(save).size(), 516000u);
}

TEST_F(SystemSaveTest, InitGameMakesTheFolderReadsTheSaveAndReleaseWritesItOnce) {
  // The folder SetUp made is removed, so InitGame has to create it.
  rmdir((dir / "savedata").c_str());
  WriteStartArchive();
  ScriptVariables[5] = 9;
  ASSERT_EQ(InitGame(), 1);
  EXPECT_EQ(ScriptVariables[5], 0);  // every variable starts at zero
  struct stat st;
  ASSERT_EQ(stat((dir / "savedata").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ScriptVariables[1500] = 77;
  ReleaseGame();
  std::vector<unsigned char> b = ReadBytes(save);
  ASSERT_EQ(b.size(), 516000u);
  // Byte 1000 is the low byte of variable 1500, at (1500 - 1000) * 2.
  EXPECT_EQ(b[1000], 77);
  unlink(save.c_str());
  // The first release wrote the save and spent that, so the unlinked file is not written again.
  ReleaseGame();  // a second release writes nothing
  EXPECT_NE(access(save.c_str(), F_OK), 0);
  // The next start reads the values back.
  WriteBytes(save, b);
  ASSERT_EQ(InitGame(), 1);
  EXPECT_EQ(ScriptVariables[1500], 77);
}

// Seeding with 1 twice would give the same four numbers. A different sequence after InitGame shows
// that InitGame reseeds the generator.
TEST_F(SystemSaveTest, InitGameSeedsTheRandomGenerator) {
  WriteStartArchive();
  SeedGameRandom(1);
  int32_t fixed[4] = {GameRandom(), GameRandom(), GameRandom(), GameRandom()};
  SeedGameRandom(1);
  ASSERT_EQ(InitGame(), 1);
  int32_t drawn[4] = {GameRandom(), GameRandom(), GameRandom(), GameRandom()};
  EXPECT_FALSE(std::equal(fixed, fixed + 4, drawn)) << "the start draws a sequence of its own";
  ReleaseGame();
}

// With no RIO.ARC the first script cannot load, so InitGame fails. The release after that failure
// must not create save00.
TEST_F(SystemSaveTest, FailedInitGameNeverWritesTheSave) {
  // No RIO.ARC: the first script cannot be loaded.
  ASSERT_EQ(InitGame(), 0);
  EXPECT_EQ(GameReady(), 0);
  ReleaseGame();
  EXPECT_NE(access(save.c_str(), F_OK), 0);
}

}  // namespace
