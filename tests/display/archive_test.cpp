/*
 * Tests archive entry lookup against archives built on disk in a temporary install folder. The
 * fixture writes CHIP.ARC with WriteArchiveFile, and a table of names checks OpenArchiveEntry's
 * case-insensitive matching of whole names and extensions. A failed lookup must leave the caller's
 * size alone and leave no descriptor open. Further tests cover ArchiveCompareNames ordering,
 * stream entries found under a folder given with or without a trailing slash, and archives whose
 * index bytes are corrupted one field at a time.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/settings.h"
#include "display/archive.h"
#include "tests/testutil.h"
#include "tools/lib/arcwrite.h"

namespace {

std::vector<unsigned char> Bytes(const char* s) { return std::vector<unsigned char>(s, s + strlen(s)); }

struct ArchiveFixture : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    // The settings are zeroed and InstallDir is pointed at the temporary folder, the same folder
    // CHIP.ARC is written into, so bare archive names in lookups refer to that file.
    memset(&Settings, 0, sizeof Settings);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
    std::vector<ArcInputFile> files = {
        {"BG01.wip", Bytes("bg01")},   {"bg02.WIP", Bytes("bg02")},   {"A.wip", Bytes("a")},
        {"AB.wip", Bytes("ab")},       {"START.scr", Bytes("start")}, {"NODOT", Bytes("nodot")},
        {"X.y.z", Bytes("two dots")},  {"\x82\xa0.wip", Bytes("sjis")}, {"zz.msk", Bytes("")},
    };
    std::string error;
    ASSERT_TRUE(WriteArchiveFile((dir / "CHIP.ARC").c_str(), files, &error)) << error;
  }
  // Returns the entry's bytes, or "<none>" when it is not found.
  std::string Lookup(const char* name, const char* archive = "CHIP.ARC") {
    // The sentinel 12345 shows whether a failed lookup wrote to the size; the check is made only
    // on the failure path.
    uint32_t size = 12345;
    FILE* f = OpenArchiveEntry(1, name, archive, &size);
    if (!f) {
      EXPECT_EQ(size, 12345u) << "size written on failure";
      return "<none>";
    }
    // The buffer is sized from the reported entry size, and fread must fill it exactly, so a wrong
    // size or a short entry fails the test.
    std::string s(size, '\0');
    size_t n = fread(s.data(), 1, size, f);
    fclose(f);
    EXPECT_EQ(n, size);
    return s;
  }
};

TEST_F(ArchiveFixture, LookupTable) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"BG01.wip", "bg01"},  {"bg01.WIP", "bg01"},  {"Bg02.wIp", "bg02"}, {"a.wip", "a"},
      {"AB.wip", "ab"},      {"A", "<none>"},       {"NODOT", "nodot"}, {"nodot", "nodot"},
      {"X.y.z", "two dots"}, {"X.y", "<none>"},     {"\x82\xa0.wip", "sjis"}, {"zz.msk", ""},
      {"START.scr", "start"}, {"ABC.wip", "<none>"}, {"BG0.wip", "<none>"}, {"BG011.wip", "<none>"},
      {"BG01.msk", "<none>"}, {"BG01.png", "<none>"}, {"", "<none>"},
  };
  // The descriptor count is taken before both found and not-found lookups, so a handle left open
  // on either path shows up in the final comparison.
  int fds = OpenDescriptorCount();
  for (const Case& c : cases) EXPECT_EQ(Lookup(c.name), c.want) << c.name;
  EXPECT_EQ(Lookup("BG01.wip", "MISSING.ARC"), "<none>");
  // A name with a parent component must not resolve to an archive.
  EXPECT_EQ(Lookup("BG01.wip", "../CHIP.ARC"), "<none>");
  EXPECT_EQ(OpenDescriptorCount(), fds) << "a lookup left a file open";
}

TEST(ArchiveCompare, OrderRules) {
  EXPECT_EQ(ArchiveCompareNames("ab.wip", "AB.WIP"), 0);
  EXPECT_LT(ArchiveCompareNames("A", "A.wip"), 0);        // wanted is a prefix: smaller
  EXPECT_GT(ArchiveCompareNames("A.wipx", "A.wip"), 0);   // record is a prefix: wanted greater
  EXPECT_LT(ArchiveCompareNames("\x82.wip", "A.wip"), 0);  // bytes from 0x80 are negative
  EXPECT_GT(ArchiveCompareNames("_", "a"), 0);            // 'a' folds to 'A' (0x41), below '_' (0x5F)
}

TEST(ArchiveStream, FolderSeparatorAndEmptyRecord) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteArchiveFile((dir / "se.arc").c_str(), {{"ding.ogg", Bytes("ding")}}, &error));
  std::string withSlash = dir.path + "/";
  // Both spellings of the folder must find the entry, whether or not the folder ends in a
  // separator.
  for (const std::string& folder : {dir.path, withSlash}) {
    ArchiveEntry e;
    OpenStreamArchiveEntry(&e, "DING.OGG", "se.arc", folder.c_str());
    ASSERT_NE(e.stream, nullptr) << folder;
    EXPECT_EQ(e.size, 4u);
    CloseStreamArchiveEntry(&e);
    // Closing clears the stream but keeps the size read at open.
    EXPECT_EQ(e.stream, nullptr);
    EXPECT_EQ(e.size, 4u);
  }
  ArchiveEntry e;
  // A name not in the archive leaves the stream null and the size at 0.
  OpenStreamArchiveEntry(&e, "none.ogg", "se.arc", dir.path.c_str());
  EXPECT_EQ(e.stream, nullptr);
  EXPECT_EQ(e.size, 0u);
}

// A malformed index is refused, never read past.
TEST(ArchiveMalformed, Table) {
  TempDir dir;
  memset(&Settings, 0, sizeof Settings);
  snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.path.c_str());
  std::vector<unsigned char> good;
  std::string error;
  ASSERT_TRUE(BuildArchive({{"ABCDEFGH.wip", Bytes("data")}}, &good, &error));
  // good: count(4) header(12) record(17) data(4) = 37 bytes; record at 16, size at 25, offset at 29.
  auto with = [&](size_t at, std::vector<unsigned char> bytes) {
    auto a = good;
    // Bytes that would run past the end are not written, and an unchanged copy of good comes back.
    if (at + bytes.size() <= a.size()) std::copy(bytes.begin(), bytes.end(), a.begin() + (long)at);
    return a;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty file", {}},
      {"count only", {1, 0, 0, 0}},
      {"negative group count", with(0, {0xff, 0xff, 0xff, 0xff})},
      {"huge group count", with(0, {0xff, 0xff, 0xff, 0x7f})},
      {"negative entry count", with(8, {0xff, 0xff, 0xff, 0xff})},
      {"entry count past end", with(8, {9, 0, 0, 0})},
      {"table offset past end", with(12, {0xf0, 0xff, 0xff, 0xff})},
      {"entry size past end", with(25, {5, 0, 0, 0})},
      {"entry offset past end", with(29, {0xff, 0xff, 0xff, 0xff})},
      {"truncated data", std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"truncated record", std::vector<unsigned char>(good.begin(), good.begin() + 30)},
  };
  int fds = OpenDescriptorCount();
  for (const Case& c : cases) {
    WriteBytes(dir / "BAD.ARC", c.bytes);
    uint32_t size = 0;
    // Each corruption must make the lookup fail, whatever field it hits.
    FILE* f = OpenArchiveEntry(1, "ABCDEFGH.wip", "BAD.ARC", &size);
    EXPECT_EQ(f, nullptr) << c.what;
    if (f) fclose(f);
  }
  // Unterminated 9-byte name and 4-byte extension are read within their widths.
  auto a = with(16, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'});
  // Byte 7 is the last byte of the group's 4-byte extension field at offset 4, so "wip" becomes
  // "wipx" with no terminator.
  a = [&] { auto b = a; b[4 + 3] = 'x'; return b; }();
  WriteBytes(dir / "BAD.ARC", a);
  uint32_t size = 0;
  // The nine letters fill the record's name field from offset 16 up to the size at 25, so the name
  // has no terminator either.
  FILE* f = OpenArchiveEntry(1, "ABCDEFGHI.wipx", "BAD.ARC", &size);
  ASSERT_NE(f, nullptr);
  fclose(f);
  // The size field at offset 25 is untouched, so the entry still reports its 4 data bytes.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(OpenDescriptorCount(), fds);
}

}  // namespace
