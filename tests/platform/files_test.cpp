// Game file names on disk: code page 932 names found under their UTF-8 form, and names with folders below
// the game folder found while nothing outside it is reached.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/testutil.h"

namespace {

// A game folder "game" inside a temporary folder that also holds "outside.mpg", next to the game folder.
struct GameFolder {
  TempDir dir;
  std::string game = dir / "game";
  GameFolder() {
    for (const char* d : {"game", "game/Mov", "game/mov2", "game/mov2/sub", "game/ムービー", "game/\x81"})
      mkdir((dir / d).c_str(), 0755);
    for (const char* f : {"outside.mpg", "game/op.mpg", "game/Mov/OP.MPG", "game/mov2/sub/deep.mpg",
                          "game/表.mpg", "game/ムービー/開始.mpg", "game/\x83\x65.mpg", "game/\x81/x.mpg"})
      WriteBytes(dir / f, {1, 2, 3});
  }
};

TEST(FilesTest, NamesBelowTheGameFolder) {
  GameFolder g;
  const struct {
    const char* name;
    const char* found;  // below the game folder; null: refused
  } cases[] = {
      {"op.mpg", "op.mpg"},
      {"mov\\op.mpg", "Mov/OP.MPG"},  // folders and files ignore case, as on the data's own file system
      {"MOV/Op.Mpg", "Mov/OP.MPG"},
      {"mov2\\sub/deep.mpg", "mov2/sub/deep.mpg"},  // both separators in one name
      {"\x95\x5c.mpg", "表.mpg"},                   // 0x5C as a second byte is part of the character
      {"\x83\x80\x81\x5b\x83\x72\x81\x5b\\\x8a\x4a\x8e\x6e.mpg", "ムービー/開始.mpg"},
      {"\x83\x65.mpg", "\x83\x65.mpg"},  // a name kept in the code page's bytes on disk
      {"\x81/x.mpg", nullptr},            // a lead byte takes no '/' as its second byte
      {"..\\outside.mpg", nullptr},
      {"../outside.mpg", nullptr},
      {"mov\\..\\..\\outside.mpg", nullptr},
      {"\\op.mpg", nullptr},
      {"/op.mpg", nullptr},
      {"C:\\op.mpg", nullptr},
      {".\\op.mpg", nullptr},
      {"mov\\\\op.mpg", nullptr},
      {"mov\\", nullptr},
      {"op.mpg\\x", nullptr},  // a file is no folder
      {"missing\\op.mpg", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string path;
    int found = PlatformFindFileBelow(g.game.c_str(), c.name, &path);
    if (c.found) {
      EXPECT_EQ(found, 1) << c.name;
      EXPECT_EQ(path, g.game + "/" + c.found) << c.name;
    } else {
      EXPECT_EQ(found, 0) << c.name << " found " << path;
    }
  }
  // An absolute path to a file that exists is refused all the same.
  std::string outside = g.dir / "outside.mpg";
  EXPECT_EQ(PlatformFindFileBelow(g.game.c_str(), outside.c_str(), nullptr), 0);
}

// Names from scripts and saves are code page 932: plain names are opened and written under their UTF-8 form.
TEST(FilesTest, CodePageNamesOpenAndWriteUnderTheirSystemForm) {
  GameFolder g;
  EXPECT_TRUE(PlatformIsPlainName("\x95\x5c.mpg"));
  EXPECT_FALSE(PlatformIsPlainName("a\\b.mpg"));
  EXPECT_FALSE(PlatformIsPlainName("op.mpg\x81"));  // a lead byte with nothing after it
  FILE* f = PlatformOpenFile(g.game.c_str(), "\x95\x5c.MPG", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  const unsigned char data[] = {9, 8, 7};
  ASSERT_TRUE(PlatformWriteFileAtomic(g.game.c_str(), "\x8a\x4a\x8e\x6e.dat", data, sizeof data));
  EXPECT_EQ(ReadBytes(g.game + "/開始.dat"), std::vector<unsigned char>(data, data + 3));
  f = PlatformOpenFile(g.game.c_str(), "\x83\x65\x83\x5c.txt", "wb");  // テソ: its second byte is 0x5C
  ASSERT_NE(f, nullptr);
  fclose(f);
  struct stat st;
  EXPECT_EQ(stat((g.game + "/テソ.txt").c_str(), &st), 0);
}

}  // namespace
