// Loading and saving the settings record through the store, and the message window's clamped position.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../testutil.h"

// The section line every store file in these tests carries after its REGEDIT4 header.
static const char* const kSection = "[HKEY_CURRENT_USER\\software\\Nolt\\BRIARCHORUS]\n";

class SettingsTest : public ::testing::Test {
 protected:
  TempDir config;
  void SetUp() override {
    // Pointing XDG_CONFIG_HOME at the temporary folder puts the store at
    // config/Nolt/BRIARCHORUS.reg, the path FilePath returns.
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    memset(&Settings, 0, sizeof Settings);
  }
  void TearDown() override { memset(&Settings, 0, sizeof Settings); }
  std::string FilePath() { return config / "Nolt/BRIARCHORUS.reg"; }
  void WriteFile(const std::string& text) {
    mkdir((config / "Nolt").c_str(), 0755);
    WriteBytes(FilePath(), std::vector<unsigned char>(text.begin(), text.end()));
  }
  std::string ReadFile() {
    std::vector<unsigned char> b = ReadBytes(FilePath());
    return std::string(b.begin(), b.end());
  }
};

// Formats bytes as a binary value is written: "ab" gives hex:61,62, and an empty string gives just
// hex:.
static std::string HexOf(const std::string& bytes) {
  std::string out = "hex:";
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof b, i ? ",%02x" : "%02x", (unsigned char)bytes[i]);
    out += b;
  }
  return out;
}

static bool RecordIsZero(const SettingsRecord& s) {
  // A static record is zero-initialised, padding included, so the byte comparison covers the
  // padding too.
  static const SettingsRecord zero{};
  return memcmp(&s, &zero, sizeof s) == 0;
}

TEST_F(SettingsTest, MissingKeyFailsAndLeavesTheRecord) {
  Settings.Volume[0] = 700;
  // With no store file, loading fails and leaves the record as it was. Saving fails as well and
  // creates neither the file nor its folder.
  EXPECT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 0);
  EXPECT_EQ(Settings.Volume[0], 700u);
  EXPECT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 0);
  struct stat st;
  EXPECT_NE(stat(FilePath().c_str(), &st), 0);  // never created
  EXPECT_NE(stat((config / "Nolt").c_str(), &st), 0);
  // Names that would reach outside the configuration folder are no key.
  EXPECT_EQ(LoadSettings("..", "BRIARCHORUS"), 0);
  EXPECT_EQ(LoadSettings("Nolt", "../x"), 0);
}

TEST_F(SettingsTest, KeyWithNoValuesGivesEverySettingZero) {
  // An empty file and a bare section header both count as an existing key. Loading succeeds, every
  // field comes out zero, and the file is left byte for byte.
  for (std::string text : {std::string(""), std::string("REGEDIT4\n\n") + kSection}) {
    WriteFile(text);
    memset(&Settings, 0, sizeof Settings);
    EXPECT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
    EXPECT_TRUE(RecordIsZero(Settings));
    EXPECT_EQ(ReadFile(), text);  // loading writes nothing
  }
}

// Distinct values in every field the player changes.
static void FillPlayerSettings(SettingsRecord* s) {
  s->Volume[0] = 100;
  s->Volume[1] = 500;
  s->Volume[2] = 1000;
  s->MsgSpeed = 2;
  s->AutoMsg = 7;
  s->SysChar = 0x01020304;
  s->SkipType = 1;
  s->RButtonMode = 1;
  s->UseFilt = 1;
  s->AutoSkip = 1;
  s->DisplayMode = 1;
  s->Mute[0] = 1;
  s->Mute[2] = 1;
  s->FontShadow = 1;
  s->EnableJoyPad = 1;
  s->SystemDraw = 1;
  s->EffectSkip = 1;
  s->DeactiveSnd = 1;
  // Values differ from field to field, and one is negative, so a value that lands in the wrong
  // field or loses its sign would show.
  s->WndPos[0] = -40;
  s->WndPos[1] = 1200;
  s->MsgPos[0] = 0;
  s->MsgPos[1] = 455;
  strcpy(s->FontName, "IPAGothic");
}

static std::string FieldBytes(const void* p, size_t n) { return std::string((const char*)p, n); }

TEST_F(SettingsTest, SaveWritesTheValuesInOrderAsBinaryAndFontNameAsString) {
  WriteFile(std::string("REGEDIT4\n\n") + kSection);
  FillPlayerSettings(&Settings);
  Settings.InstallType = 2;
  strcpy(Settings.InstallDir, "/games/briar");
  strcpy(Settings.InstallSrc, "/media/cdrom");
  ASSERT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 1);
  const SettingsRecord& s = Settings;
  // Each value is expected as the raw bytes of its field in memory, in this fixed order. FontName
  // is a quoted string between EffectSkip and AutoMsg, and no installation field is written.
  std::string expected = std::string("REGEDIT4\n\n") + kSection;
  auto line = [&](const char* name, const void* p, size_t n) {
    expected += std::string("\"") + name + "\"=" + HexOf(FieldBytes(p, n)) + "\n";
  };
  line("AutoSkip", &s.AutoSkip, 4);
  line("DisplayMode", &s.DisplayMode, 4);
  line("WndPos", s.WndPos, 8);
  line("Volume", s.Volume, 12);
  line("Mute", s.Mute, 12);
  line("MsgPos", s.MsgPos, 8);
  line("MsgSpeed", &s.MsgSpeed, 4);
  line("FontShadow", &s.FontShadow, 4);
  line("EnableJoyPad", &s.EnableJoyPad, 4);
  line("SystemDraw", &s.SystemDraw, 4);
  line("EffectSkip", &s.EffectSkip, 4);
  expected += "\"FontName\"=\"IPAGothic\"\n";
  line("AutoMsg", &s.AutoMsg, 4);
  line("SysChar", &s.SysChar, 4);
  line("SkipType", &s.SkipType, 4);
  line("UseFilt", &s.UseFilt, 4);
  line("RButtonMode", &s.RButtonMode, 4);
  line("DeactiveSnd", &s.DeactiveSnd, 4);
  EXPECT_EQ(ReadFile(), expected);
  EXPECT_EQ(ReadFile().find("Install"), std::string::npos);

  // Read back into a cleared record: every player setting returns; the installation fields stay as stored.
  SettingsRecord saved = Settings;
  memset(&Settings, 0, sizeof Settings);
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  // The installation fields were not saved, so after loading into a cleared record they stay zero.
  // They are cleared in the copy before comparing.
  saved.InstallType = 0;
  memset(saved.InstallDir, 0, sizeof saved.InstallDir);
  memset(saved.InstallSrc, 0, sizeof saved.InstallSrc);
  EXPECT_EQ(memcmp(&Settings, &saved, sizeof saved), 0);
}

TEST_F(SettingsTest, SaveNeverTouchesTheInstallationValues) {
  std::string install = "\"InstallType\"=dword:00000001\n\"InstallDir\"=\"/games/briar\"\n"
                        "\"InstallSrc\"=\"/media/cdrom\"\n";
  // The installation values and the unknown value stay in place unchanged. The saved values follow
  // them, starting with AutoSkip.
  WriteFile(std::string("REGEDIT4\n\n") + kSection + install + "\"Extra\"=dword:00000005\n");
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_EQ(Settings.InstallType, 1u);
  EXPECT_STREQ(Settings.InstallDir, "/games/briar");
  EXPECT_STREQ(Settings.InstallSrc, "/media/cdrom");
  Settings.InstallType = 3;
  strcpy(Settings.InstallDir, "/elsewhere");
  strcpy(Settings.InstallSrc, "/nowhere");
  Settings.DisplayMode = 1;  // as the full-screen toggle leaves it
  ASSERT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 1);
  std::string text = ReadFile();
  EXPECT_NE(text.find(std::string(kSection) + install + "\"Extra\"=dword:00000005\n\"AutoSkip\"="), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"DisplayMode\"=hex:01,00,00,00\n"), std::string::npos);
  memset(&Settings, 0, sizeof Settings);
  // Reloading shows that the installation values come from the file, not from the record that was
  // saved.
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_EQ(Settings.InstallType, 1u);
  EXPECT_STREQ(Settings.InstallDir, "/games/briar");
  EXPECT_STREQ(Settings.InstallSrc, "/media/cdrom");
  EXPECT_EQ(Settings.DisplayMode, 1u);
}

TEST_F(SettingsTest, JapaneseFontNameIsStoredAsUtf8TextAndReadBackAsCodePage932) {
  WriteFile(std::string("REGEDIT4\n\n") + kSection);
  strcpy(Settings.FontName, "IPA\x83S\x83V\x83" "b\x83N");  // IPAゴシック
  ASSERT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 1);
  // The code page 932 name is written as quoted UTF-8 and turned back into code page 932 on load.
  EXPECT_NE(ReadFile().find("\"FontName\"=\"IPA\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf\"\n"),
            std::string::npos);
  memset(&Settings, 0, sizeof Settings);
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_STREQ(Settings.FontName, "IPA\x83S\x83V\x83" "b\x83N");
}

// Values of another type or size: raw bytes up to the field, nothing written past it, larger values ignored.
TEST_F(SettingsTest, ValuesOfOtherTypesAndSizesStayInsideTheirFields) {
  std::string longDir = HexOf(std::string(260, 'd'));  // fills InstallDir without a terminator
  std::string tooLongSrc = HexOf(std::string(261, 's'));
  std::string fontBytes = std::string(1022, 'f') + "\x82\xa0";  // 1024 bytes, a double-byte character last
  WriteFile(std::string("REGEDIT4\n") + kSection +
            "\"Volume\"=dword:000003e8\n"                    // 4 bytes into the 12-byte array
            "\"Mute\"=hex:01,00,00,00,01,00,00,00,01,00,00,00,01\n"  // 13 bytes: too large
            "\"AutoSkip\"=hex:01,00,00,00,00\n"              // 5 bytes: too large
            "\"MsgSpeed\"=\"ab\"\n"                          // a string into a number
            "\"WndPos\"=hex:05\n"                            // 1 byte into 8
            "\"SysChar\"=hex:\n"                             // 0 bytes
            "\"InstallType\"=dword:00000002\n"
            "\"InstallDir\"=" + longDir + "\n"
            "\"InstallSrc\"=" + tooLongSrc + "\n"
            "\"FontName\"=" + HexOf(fontBytes) + "\n");
  Settings.Volume[1] = 11;
  Settings.Volume[2] = 12;
  Settings.Mute[0] = 9;
  Settings.AutoSkip = 9;
  // These are seeded with non-zero bytes, so a partial write shows exactly which bytes it reached.
  Settings.MsgSpeed = 0xAA000000u;
  Settings.WndPos[0] = 0x7F7F7F00;
  Settings.WndPos[1] = 77;
  Settings.SysChar = 42;
  strcpy(Settings.InstallSrc, "kept");
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  // A 4-byte dword fills only Volume[0]. The 13-byte Mute and the 5-byte AutoSkip are larger than
  // their fields and are ignored.
  EXPECT_EQ(Settings.Volume[0], 1000u);
  EXPECT_EQ(Settings.Volume[1], 11u);
  EXPECT_EQ(Settings.Volume[2], 12u);
  EXPECT_EQ(Settings.Mute[0], 9u);
  EXPECT_EQ(Settings.AutoSkip, 9u);
  // In memory 0xAA000000 is 00 00 00 AA. The string's bytes 61 62 00 replace the first three,
  // giving 0xAA006261.
  EXPECT_EQ(Settings.MsgSpeed, 0xAA006261u);  // 'a', 'b', NUL over the low three bytes
  // In the same way, the single byte 05 replaces only the low byte of WndPos[0], and the empty
  // SysChar value changes nothing.
  EXPECT_EQ(Settings.WndPos[0], 0x7F7F7F05);
  EXPECT_EQ(Settings.WndPos[1], 77);
  EXPECT_EQ(Settings.SysChar, 42u);
  EXPECT_EQ(Settings.InstallType, 2u);
  // 260 bytes fill InstallDir, so the last one becomes the terminator, leaving 259. The 261-byte
  // InstallSrc is too large and is ignored.
  EXPECT_EQ(strlen(Settings.InstallDir), 259u);  // terminated inside the field
  EXPECT_STREQ(Settings.InstallSrc, "kept");
  // Terminated inside the field, and before the double-byte character that would have lost its trail byte.
  EXPECT_EQ(strlen(Settings.FontName), 1022u);
  EXPECT_EQ(std::string(Settings.FontName), std::string(1022, 'f'));
}

TEST_F(SettingsTest, UnterminatedFontNameInMemoryIsSavedWithinItsField) {
  WriteFile(std::string("REGEDIT4\n") + kSection);
  memset(Settings.FontName, 'F', sizeof Settings.FontName);  // no terminator at all
  ASSERT_EQ(SaveSettings("Nolt", "BRIARCHORUS"), 1);
  // With no terminator in memory, the save writes one byte less than the field, 1023 bytes, and
  // loading gets the same 1023 back.
  EXPECT_NE(ReadFile().find("\"FontName\"=\"" + std::string(1023, 'F') + "\"\n"), std::string::npos);
  memset(&Settings, 0, sizeof Settings);
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_EQ(std::string(Settings.FontName), std::string(1023, 'F'));
}

TEST_F(SettingsTest, HandEditedDwordValuesAreRead) {
  // Comment lines, blank lines and a dword without leading zeros are all read.
  WriteFile(std::string("REGEDIT4\n\n; edited by hand\n") + kSection +
            "\"MsgSpeed\"=dword:00000003\n\n\"AutoMsg\"=dword:9\n\"DisplayMode\"=dword:00000001\n");
  ASSERT_EQ(LoadSettings("Nolt", "BRIARCHORUS"), 1);
  EXPECT_EQ(Settings.MsgSpeed, 3u);
  EXPECT_EQ(Settings.AutoMsg, 9u);
  EXPECT_EQ(Settings.DisplayMode, 1u);
}

TEST(MessageWindowPosTest, ClampsOnlyPastTheRightAndBottomEdges) {
  struct {
    int32_t x, y, wantX, wantY;
  } cases[] = {
      {10, 500, 0, 460},   {-20, -5, -20, -5}, {0, 460, 0, 460},    {1, 461, 0, 460},
      {0, 0, 0, 0},        {-1, 600, -1, 460}, {800, -300, 0, -300}, {INT32_MAX, INT32_MAX, 0, 460},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    Settings.MsgPos[0] = c.x;
    Settings.MsgPos[1] = c.y;
    int32_t x = 12345, y = 12345;
    GetMessageWindowPos(&x, &y);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    EXPECT_EQ(Settings.MsgPos[0], c.x);  // the stored position is not changed
  }
  // This plain test has no fixture, so it clears Settings itself.
  memset(&Settings, 0, sizeof Settings);
}
