// The settings store: .reg files under a temporary XDG_CONFIG_HOME, read as raw bytes, rewritten keeping what
// the program does not know.
#include "platform/settingsstore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../testutil.h"

// The key path every test opens; the fixture's FilePath and the folder test show that its file is
// Nolt/BRIARCHORUS.reg below the config folder.
static const char* const kKey = "software\\Nolt\\BRIARCHORUS";

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so the store's file sits at a path
// the test can name and read itself.
class SettingsStoreTest : public ::testing::Test {
 protected:
  TempDir config;
  // Set before any key is opened; ConfigFolderFollowsXdgThenHome starts from this value and then
  // overrides it.
  void SetUp() override { setenv("XDG_CONFIG_HOME", config.path.c_str(), 1); }
  std::string FilePath() { return config / "Nolt/BRIARCHORUS.reg"; }
  void WriteFile(const std::string& text) {
    // The result is not checked: when a test writes twice (the loop in
    // EmptyFileIsAnEmptyKeyThatGetsItsSectionOnWrite), the folder already exists and the write
    // goes on.
    mkdir((config / "Nolt").c_str(), 0755);
    WriteBytes(FilePath(), std::vector<unsigned char>(text.begin(), text.end()));
  }
  std::string ReadFile() {
    std::vector<unsigned char> b = ReadBytes(FilePath());
    return std::string(b.begin(), b.end());
  }
};

// Reads `name` as raw bytes; "<missing>" when the query fails.
static std::string Query(PlatformSettingsKey* key, const char* name, uint32_t size = 1024) {
  // The buffer is filled with '#' so bytes the query did not write would show in the result; a
  // size of zero still gets one byte so the vector is never empty.
  std::vector<char> buf(size ? size : 1, '#');
  // got goes in as the buffer's size and comes back as the value's length, and only that many
  // bytes are returned: a 4-byte dword read into 12 bytes gives 4.
  uint32_t got = size;
  if (!PlatformQuerySettingsValue(key, name, buf.data(), &got)) return "<missing>";
  return std::string(buf.data(), got);
}

// Lets expected values hold zeros and bytes above 0x7F, e.g. {0xe8, 0x03, 0, 0} for dword 0x3e8
// stored little-endian.
static std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back((char)v);
  return s;
}

// Opening only looks: neither the folder nor the file is made by a failed open.
TEST_F(SettingsStoreTest, MissingFileIsMissingKeyAndIsNeverCreated) {
  EXPECT_EQ(PlatformOpenSettingsKey(kKey), nullptr);
  struct stat st;
  EXPECT_NE(stat((config / "Nolt").c_str(), &st), 0);
  // A folder without the file is a missing key too.
  mkdir((config / "Nolt").c_str(), 0755);
  EXPECT_EQ(PlatformOpenSettingsKey(kKey), nullptr);
  EXPECT_NE(stat(FilePath().c_str(), &st), 0);
}

// Refused shapes: dot segments, too few or too many parts, a slash inside a part, another root, an
// empty path and an empty part; the accepted "SOFTWARE" spelling shows the path's case is ignored.
TEST_F(SettingsStoreTest, KeyPathsOfAnotherShapeAreRefused) {
  WriteFile("REGEDIT4\n");
  const char* bad[] = {"software\\..\\BRIARCHORUS", "software\\Nolt\\..", "software\\Nolt", "software\\a/b\\c",
                       "software\\Nolt\\BRIARCHORUS\\more", "hardware\\Nolt\\BRIARCHORUS", "", "software\\\\x"};
  for (const char* path : bad) EXPECT_EQ(PlatformOpenSettingsKey(path), nullptr) << path;
  PlatformSettingsKey* key = PlatformOpenSettingsKey("SOFTWARE\\Nolt\\BRIARCHORUS");
  ASSERT_NE(key, nullptr);
  PlatformCloseSettingsKey(key);
}

TEST_F(SettingsStoreTest, ConfigFolderFollowsXdgThenHome) {
  char path[512];
  ASSERT_TRUE(PlatformSettingsKeyFile(kKey, path, sizeof path));
  // With XDG_CONFIG_HOME set to an absolute folder, the file lies directly under it.
  EXPECT_EQ(std::string(path), FilePath());
  TempDir home;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.path.c_str(), 1);
  // An empty or relative XDG_CONFIG_HOME is passed over just as an unset one is, falling back to
  // HOME/.config.
  for (const char* xdg : {"", "relative/dir"}) {
    setenv("XDG_CONFIG_HOME", xdg, 1);
    ASSERT_TRUE(PlatformSettingsKeyFile(kKey, path, sizeof path));
    EXPECT_EQ(std::string(path), home / ".config/Nolt/BRIARCHORUS.reg") << xdg;
  }
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(PlatformSettingsKeyFile(kKey, path, sizeof path));
  EXPECT_EQ(std::string(path), home / ".config/Nolt/BRIARCHORUS.reg");
  // The full path needs far more than 8 bytes, so the call fails instead of cutting the path
  // short.
  EXPECT_FALSE(PlatformSettingsKeyFile(kKey, path, 8));  // too small a buffer
  setenv("HOME", oldHome.c_str(), 1);
}

// A file written by hand: comments, blank lines, CR LF endings, another key, values outside the key, continued
// hex data, odd spacing and escapes.
static const char* const kHandWritten =
    "REGEDIT4\r\n"
    "\r\n"
    "; settings for the game\r\n"
    "\"Volume\"=dword:00000001\r\n"
    "[HKEY_CURRENT_USER\\software\\Other\\Game]\r\n"
    "\"Volume\"=dword:00000002\r\n"
    "\r\n"
    "[hkey_current_user\\Software\\Nolt\\BRIARCHORUS]\r\n"
    "  ; the player's choices\r\n"
    "\"Volume\" = dword:3e8\r\n"
    "\"Mute\"=hex:01,00,00,00,\\\r\n"
    "  00,00,00,00,\\\r\n"
    "  01,00,00,00\r\n"
    "\r\n"
    "\"FontName\"=\"IPA\\\\Gothic \\\"x\\\"\"\r\n"
    "\"Japanese\"=\"\xe3\x81\x82\xe6\xbc\xa2\"\r\n"
    "\"Shift\"=\"\x82\xa0\"\r\n"
    "\"Expand\"=hex(2):41,00\r\n"
    "\"Unknown\"=dword:deadbeef\r\n"
    "\"Twice\"=dword:00000001\r\n"
    "\"Twice\"=dword:00000002\r\n"
    "@=\"default\"\r\n"
    "\"Deleted\"=-\r\n";

// Traces one reading: the section header matches in any case, values before any section or under
// another key are skipped, and each value becomes the bytes it would hold.
TEST_F(SettingsStoreTest, HandWrittenFileReadsAsRawBytes) {
  WriteFile(kHandWritten);
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "Volume"), Bytes({0xe8, 0x03, 0, 0}));  // the key's own value, not the others
  EXPECT_EQ(Query(key, "volume"), Bytes({0xe8, 0x03, 0, 0}));  // names ignore case
  // The three continued hex lines join into one 12-byte value; the backslash and the line break
  // are not data.
  EXPECT_EQ(Query(key, "Mute"), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Query(key, "FontName"), std::string("IPA\\Gothic \"x\"") + '\0');
  EXPECT_EQ(Query(key, "Japanese"), std::string("\x82\xa0\x8a\xbf") + '\0');  // UTF-8 in the file, CP932 read
  EXPECT_EQ(Query(key, "Shift"), std::string("\x82\xa0") + '\0');  // not UTF-8: its bytes as they stand
  // hex(2) data is read as the bytes given, with no terminator added.
  EXPECT_EQ(Query(key, "Expand"), Bytes({0x41, 0}));
  EXPECT_EQ(Query(key, "Twice"), Bytes({2, 0, 0, 0}));  // the later line wins
  // A "=-" line deletes the value, so it reads as missing even though it is named in the file.
  EXPECT_EQ(Query(key, "Deleted"), "<missing>");
  EXPECT_EQ(Query(key, "Absent"), "<missing>");
  EXPECT_EQ(Query(key, ""), "<missing>");
  PlatformCloseSettingsKey(key);
}

// Setting rewrites only the lines of values that were set: VOLUME replaces the Volume line in
// place under the new name's case, 100, 200 and 300 little-endian giving
// 64,00,00,00,c8,00,00,00,2c,01,00,00; only the later Twice line, the one that wins, is replaced;
// Fresh, new, goes at the end of the section.
TEST_F(SettingsStoreTest, RewriteKeepsUnknownLinesAndChangesOnlyWhatWasSet) {
  WriteFile(kHandWritten);
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  uint32_t volume[3] = {100, 200, 300};
  ASSERT_TRUE(PlatformSetSettingsValue(key, "VOLUME", SETTINGS_BINARY, volume, sizeof volume));
  uint32_t fresh = 10;
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Fresh", SETTINGS_DWORD, &fresh, 4));
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Twice", SETTINGS_STRING, "\x8a\xbf\\\"", 5));
  ASSERT_TRUE(PlatformCloseSettingsKey(key));

  std::string text = ReadFile();
  // CR LF endings come back as LF throughout, while comments, other keys and unknown values stay.
  std::string expected =
      "REGEDIT4\n"
      "\n"
      "; settings for the game\n"
      "\"Volume\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\software\\Other\\Game]\n"
      "\"Volume\"=dword:00000002\n"
      "\n"
      "[hkey_current_user\\Software\\Nolt\\BRIARCHORUS]\n"
      "  ; the player's choices\n"
      "\"VOLUME\"=hex:64,00,00,00,c8,00,00,00,2c,01,00,00\n"
      "\"Mute\"=hex:01,00,00,00,\\\n"
      "  00,00,00,00,\\\n"
      "  01,00,00,00\n"
      "\n"
      "\"FontName\"=\"IPA\\\\Gothic \\\"x\\\"\"\n"
      "\"Japanese\"=\"\xe3\x81\x82\xe6\xbc\xa2\"\n"
      "\"Shift\"=\"\x82\xa0\"\n"
      "\"Expand\"=hex(2):41,00\n"
      "\"Unknown\"=dword:deadbeef\n"
      "\"Twice\"=dword:00000001\n"
      "\"Twice\"=\"\xe6\xbc\xa2\\\\\\\"\"\n"
      "@=\"default\"\n"
      "\"Deleted\"=-\n"
      "\"Fresh\"=dword:0000000a\n";
  EXPECT_EQ(text, expected);
  struct stat st;
  EXPECT_NE(stat((FilePath() + ".tmp").c_str(), &st), 0);  // no temporary left behind

  key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  // The binary value reads back as volume's exact 12 bytes in memory.
  EXPECT_EQ(Query(key, "Volume"), std::string((const char*)volume, sizeof volume));
  EXPECT_EQ(Query(key, "Fresh"), Bytes({10, 0, 0, 0}));
  // The CP932 string written as UTF-8 with its backslash and quote escaped reads back as the
  // original bytes plus a terminator.
  EXPECT_EQ(Query(key, "Twice"), std::string("\x8a\xbf\\\"") + '\0');
  EXPECT_EQ(Query(key, "Unknown"), Bytes({0xef, 0xbe, 0xad, 0xde}));
  PlatformCloseSettingsKey(key);
}

// Closing a key with no value set writes nothing, so even the CR LF endings survive byte for byte.
TEST_F(SettingsStoreTest, ClosingWithoutChangesLeavesTheFileAlone) {
  WriteFile(kHandWritten);
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  Query(key, "Volume");
  EXPECT_TRUE(PlatformCloseSettingsKey(key));
  EXPECT_EQ(ReadFile(), kHandWritten);
}

TEST_F(SettingsStoreTest, EmptyFileIsAnEmptyKeyThatGetsItsSectionOnWrite) {
  // An empty file gets a REGEDIT4 header; trailing blank lines are cut to one line end, then one
  // blank line precedes the new section.
  for (const char* start : {"", "REGEDIT4\n", "REGEDIT4\n\n; nothing yet\n\n\n"}) {
    WriteFile(start);
    PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Query(key, "Volume"), "<missing>");
    uint8_t b[2] = {1, 2};
    ASSERT_TRUE(PlatformSetSettingsValue(key, "A", SETTINGS_BINARY, b, 2));
    ASSERT_TRUE(PlatformSetSettingsValue(key, "B", SETTINGS_BINARY, b, 0));
    ASSERT_TRUE(PlatformCloseSettingsKey(key));
    // Worked for the third start: "REGEDIT4\n\n; nothing yet\n\n\n" loses two newlines, leaving
    // "...; nothing yet\n", and the expected text adds "\n[HKEY_CURRENT_USER...".
    std::string head = start[0] ? std::string(start) : "REGEDIT4\n";
    while (head.size() > 1 && head[head.size() - 1] == '\n' && head[head.size() - 2] == '\n') head.pop_back();
    EXPECT_EQ(ReadFile(), head + "\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n\"A\"=hex:01,02\n\"B\"=hex:\n")
        << start;
    key = PlatformOpenSettingsKey(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Query(key, "A"), Bytes({1, 2}));
    // A zero-length binary value is written as "hex:" and reads back as an empty string, not as
    // missing.
    EXPECT_EQ(Query(key, "B"), "");
    PlatformCloseSettingsKey(key);
  }
}

// A query whose buffer is too small fails and leaves both the buffer and the size as they were.
TEST_F(SettingsStoreTest, ValueLargerThanTheBufferLeavesItUntouched) {
  WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n\"D\"=dword:01020304\n\"S\"=\"abc\"\n");
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "D", 3), "<missing>");
  // dword:01020304 is stored little-endian, so its bytes read 04 03 02 01.
  EXPECT_EQ(Query(key, "D", 4), Bytes({4, 3, 2, 1}));
  EXPECT_EQ(Query(key, "D", 12), Bytes({4, 3, 2, 1}));  // a smaller value fills the front only
  EXPECT_EQ(Query(key, "S", 3), "<missing>");         // "abc" and its terminator are 4 bytes
  EXPECT_EQ(Query(key, "S", 4), std::string("abc") + '\0');
  char guard[8];
  memset(guard, 'g', sizeof guard);
  uint32_t size = 3;
  EXPECT_FALSE(PlatformQuerySettingsValue(key, "D", guard, &size));
  EXPECT_EQ(size, 3u);
  for (char c : guard) EXPECT_EQ(c, 'g');
  PlatformCloseSettingsKey(key);
}

// Each line stands alone in the key's section; none may yield a value, e.g. nine hex digits
// overflow a dword, and a trailing comment after a dword is not allowed.
TEST_F(SettingsStoreTest, MalformedValuesReadAsMissing) {
  const char* lines[] = {
      "\"A\"=dword:",           "\"A\"=dword:123456789",   "\"A\"=dword:12x4",   "\"A\"=dword:-1",
      "\"A\"=hex:1,",           "\"A\"=hex:zz",            "\"A\"=hex:123",      "\"A\"=hex(:01",
      "\"A\"=hex():01",         "\"A\"=hex(q):01",         "\"A\"=hex01",        "\"A\"=\"unterminated",
      "\"A\"=\"x\" trailing",   "\"A\"=-",                 "\"A\"",              "A=dword:00000001",
      "\"A\"=foo",              "\"A\"=",                  "\"A",                "\"A\"=hex:01,,02",
      "\"A\"=hex:01,\\",        "\"A\"=dword:00000001 ; note",
  };
  for (const char* line : lines) {
    std::string text = std::string("REGEDIT4\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n") + line + "\n";
    PlatformSettingsKey* key = PlatformOpenSettingsKeyFromText(kKey, text.data(), text.size());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Query(key, "A"), "<missing>") << line;
    // Malformed lines stay in the text as they were; hex data cut off after a continuation backslash gets a
    // blank line after it, so that no line written after it joins it.
    std::string expect = text;
    // The line before the final "\n" ends in a backslash, as for "\"A\"=hex:01,\\", so one extra
    // blank line is expected.
    if (expect[expect.size() - 2] == '\\') expect += "\n";
    EXPECT_EQ(PlatformSettingsKeyText(key), expect) << line;
    PlatformCloseSettingsKey(key);
  }
  // Values outside the key's section, or under a section line that does not close, are not the key's.
  for (const char* text : {"REGEDIT4\n\"A\"=dword:1\n", "[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS\n\"A\"=dword:1\n",
                           "[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n[x]\n\"A\"=dword:1\n"}) {
    PlatformSettingsKey* key = PlatformOpenSettingsKeyFromText(kKey, text, strlen(text));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Query(key, "A"), "<missing>") << text;
    PlatformCloseSettingsKey(key);
  }
}

// Strings with no UTF-8 form, or holding a line break, are written as hex with their terminator;
// the file text is not checked for Undefined, only its read-back.
TEST_F(SettingsStoreTest, StringsWithoutUtf8FormAreWrittenAsBytes) {
  WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n");
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  // A lone lead byte, a byte code page 932 does not define, and a line break.
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Lead", SETTINGS_STRING, "ab\x82", 4));
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Undefined", SETTINGS_STRING, "\xa0", 2));
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Break", SETTINGS_STRING, "a\nb", 4));
  // Three bytes with no NUL are written as the string "abc", and the terminator is added on
  // reading.
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Cut", SETTINGS_STRING, "abcdef", 3));  // no NUL within the size
  ASSERT_TRUE(PlatformCloseSettingsKey(key));
  std::string text = ReadFile();
  EXPECT_NE(text.find("\"Lead\"=hex:61,62,82,00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Break\"=hex:61,0a,62,00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Cut\"=\"abc\"\n"), std::string::npos) << text;
  key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "Lead"), std::string("ab\x82") + '\0');
  EXPECT_EQ(Query(key, "Undefined"), std::string("\xa0") + '\0');
  EXPECT_EQ(Query(key, "Break"), std::string("a\nb") + '\0');
  EXPECT_EQ(Query(key, "Cut"), std::string("abc") + '\0');
  PlatformCloseSettingsKey(key);
}

// Each refused set (a dword not 4 bytes long, unknown type 7, a name with a line break, null data
// with a nonzero size) leaves the key's text unchanged.
TEST_F(SettingsStoreTest, BadArgumentsAreRefused) {
  std::string text = "REGEDIT4\n";
  PlatformSettingsKey* key = PlatformOpenSettingsKeyFromText(kKey, text.data(), text.size());
  ASSERT_NE(key, nullptr);
  uint32_t v = 1;
  EXPECT_FALSE(PlatformSetSettingsValue(key, "A", SETTINGS_DWORD, &v, 3));
  EXPECT_FALSE(PlatformSetSettingsValue(key, "A", 7, &v, 4));
  EXPECT_FALSE(PlatformSetSettingsValue(key, "A\nB", SETTINGS_DWORD, &v, 4));
  EXPECT_FALSE(PlatformSetSettingsValue(key, "A", SETTINGS_BINARY, nullptr, 4));
  EXPECT_EQ(PlatformSettingsKeyText(key), text);
  // Names with quotes and backslashes survive the round trip.
  ASSERT_TRUE(PlatformSetSettingsValue(key, "q\"\\n", SETTINGS_DWORD, &v, 4));
  std::string written = PlatformSettingsKeyText(key);
  PlatformCloseSettingsKey(key);
  key = PlatformOpenSettingsKeyFromText(kKey, written.data(), written.size());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "q\"\\n"), Bytes({1, 0, 0, 0}));
  PlatformCloseSettingsKey(key);
}

TEST_F(SettingsStoreTest, FailedWriteIsReported) {
  WriteFile("REGEDIT4\n");
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  uint32_t v = 1;
  // The set changes only the key in memory; the file is written at close, which is where the
  // failure is met.
  PlatformSetSettingsValue(key, "A", SETTINGS_DWORD, &v, 4);
  // The file's name now belongs to a folder, which no rename can replace (whoever runs the test).
  ASSERT_EQ(unlink(FilePath().c_str()), 0);
  ASSERT_EQ(mkdir(FilePath().c_str(), 0755), 0);
  EXPECT_FALSE(PlatformCloseSettingsKey(key));
  struct stat st;
  // A failed rename leaves no temporary file behind.
  EXPECT_NE(stat((FilePath() + ".tmp").c_str(), &st), 0);
}

// The file ends in a continuation backslash with no line end; the value appended after it must not
// be read as more hex data of Cut, so both values read back on their own.
TEST_F(SettingsStoreTest, ValueSetAfterHexCutOffAtTheEndOfTheFileStaysItsOwn) {
  WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n\"Cut\"=hex:01,02\\");
  PlatformSettingsKey* key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "Cut"), Bytes({1, 2}));
  uint32_t v = 7;
  ASSERT_TRUE(PlatformSetSettingsValue(key, "Next", SETTINGS_DWORD, &v, 4));
  ASSERT_TRUE(PlatformCloseSettingsKey(key));
  key = PlatformOpenSettingsKey(kKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Query(key, "Cut"), Bytes({1, 2}));
  EXPECT_EQ(Query(key, "Next"), Bytes({7, 0, 0, 0}));
  PlatformCloseSettingsKey(key);
}
